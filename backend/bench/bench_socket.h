#pragma once
// What the C++ load generators share: a WebSocket to uvo-backend on loopback, and percentiles.
#include <boost/asio.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace uvo::bench {

using Socket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

// Opens `ws` to uvo-backend's /v1/ws on 127.0.0.1:`port`, from the loopback address `source` when one is
// given (the server limits connections per client address); no Nagle delay, text frames, messages up to 64 MiB.
inline void open_socket(Socket& ws, unsigned short port, const std::string& source = {}) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  auto& s = ws.next_layer();
  s.open(tcp::v4());
  if (!source.empty()) s.bind(tcp::endpoint(asio::ip::make_address(source), 0));
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  s.set_option(tcp::no_delay(true));
  ws.read_message_max(64 << 20);
  ws.handshake("127.0.0.1", "/v1/ws");
  ws.text(true);
}

// The `p` quantile (0..1) of `v` by nearest rank; 0 when `v` is empty.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace uvo::bench
