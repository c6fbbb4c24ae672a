// Fan-out at scale: many WebSocket connections, each holding many listeners of one collection, and one
// write delivered to all of them. Prints `bench <name> <value> <unit>` lines:
//   <prefix>.p99_ms / <prefix>.p50_ms    time from sending the write to each listener's update being read
//   backend.listener.rss_per_listener    the server's RSS growth per listener, once every listener holds
//                                        its first result (with `--rss`)
// The connections are spread over several loopback source addresses (127.0.0.2, 127.0.0.3, ...), at most
// <per address> each, so the server's per-address connection limit stays in force.
// Usage: fanout_bench <port> <server pid> <connections> <listeners each> <rounds> <prefix> [--rss]
#include <sys/resource.h>
#include <unistd.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench_socket.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

using uvo::bench::percentile;
using uvo::bench::Socket;
constexpr int kConnectionsPerAddress = 200;  // below the server's 256 per address
constexpr std::string_view kUpdateMark = "\"type\":\"snapshot\"";

long rss_bytes(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void raise_descriptor_limit() {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
  }
}

std::unique_ptr<Socket> connect(asio::io_context& io, unsigned short port, int index) {
  auto ws = std::make_unique<Socket>(io);
  const int host = 2 + index / kConnectionsPerAddress;  // 127.0.0.2 upwards
  uvo::bench::open_socket(*ws, port, "127.0.0." + std::to_string(host));
  return ws;
}

int count_updates(const std::string_view frame) {
  int n = 0;
  for (size_t at = frame.find(kUpdateMark); at != std::string_view::npos; at = frame.find(kUpdateMark, at + 1)) ++n;
  return n;
}

// One connection's reading side during a round: reads frames until its listeners have all been updated.
struct Reader {
  Socket* ws = nullptr;
  beast::flat_buffer buffer;
  int seen = 0;
};

void read_round(Reader& r, int expected, const Clock::time_point& t0, std::vector<double>& latencies,
                std::string& failure) {
  r.ws->async_read(r.buffer, [&r, expected, &t0, &latencies, &failure](beast::error_code ec, size_t) {
    if (ec) {
      failure = ec.message();
      return;
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    auto data = r.buffer.cdata();
    int n = count_updates(std::string_view(static_cast<const char*>(data.data()), data.size()));
    r.buffer.consume(r.buffer.size());
    for (int i = 0; i < n; ++i) latencies.push_back(ms);
    r.seen += n;
    if (r.seen < expected) read_round(r, expected, t0, latencies, failure);
  });
}

std::string commit(int round) {
  return "{\"op\":\"commit\",\"id\":" + std::to_string(round + 1) +
         ",\"writes\":[{\"op\":\"set\",\"path\":\"fanout/doc\",\"data\":{\"round\":" + std::to_string(round) + "}}]}";
}

int run(unsigned short port, int pid, int connections, int per_connection, int rounds, const std::string& prefix,
        bool report_rss) {
  raise_descriptor_limit();
  asio::io_context io;
  // The document exists before anyone listens, so every listener holds one result.
  auto writer = connect(io, port, 0);
  writer->write(asio::buffer(commit(-1)));
  beast::flat_buffer answer;
  writer->read(answer);
  answer.consume(answer.size());

  long rss_before = rss_bytes(pid);
  std::vector<std::unique_ptr<Socket>> sockets;
  sockets.reserve(connections);
  for (int c = 0; c < connections; ++c) {
    sockets.push_back(connect(io, port, c));
    for (int l = 0; l < per_connection; ++l) {
      sockets.back()->write(asio::buffer("{\"op\":\"listen\",\"target\":" + std::to_string(l + 1) +
                                         ",\"query\":{\"collection\":\"fanout\"}}"));
    }
  }
  for (auto& s : sockets) {  // the first results
    for (int seen = 0; seen < per_connection;) {
      beast::flat_buffer b;
      s->read(b);
      auto data = b.cdata();
      std::string_view frame(static_cast<const char*>(data.data()), data.size());
      if (frame.find("\"type\":\"error\"") != std::string_view::npos) {
        std::cerr << "fanout bench: a listen failed: " << frame << "\n";
        return 1;
      }
      seen += count_updates(frame);
    }
  }
  long rss_after = rss_bytes(pid);

  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(connections) * per_connection * rounds);
  std::vector<Reader> readers(connections);
  for (int c = 0; c < connections; ++c) readers[c].ws = sockets[c].get();
  std::string failure;
  for (int round = -1; round < rounds; ++round) {  // round -1 warms up and is not counted
    std::vector<double> these;
    these.reserve(static_cast<size_t>(connections) * per_connection);
    Clock::time_point t0 = Clock::now();
    writer->write(asio::buffer(commit(round)));
    for (auto& r : readers) {
      r.seen = 0;
      read_round(r, per_connection, t0, these, failure);
    }
    io.restart();
    io.run();
    if (!failure.empty()) {
      std::cerr << "fanout bench: " << failure << "\n";
      return 1;
    }
    writer->read(answer);
    answer.consume(answer.size());
    if (round >= 0) latencies.insert(latencies.end(), these.begin(), these.end());
  }
  size_t expected = static_cast<size_t>(connections) * per_connection * rounds;
  if (latencies.size() != expected) {
    std::cerr << "fanout bench: " << latencies.size() << " updates read, " << expected << " expected\n";
    return 1;
  }
  std::printf("bench %s.p99_ms %.2f ms\n", prefix.c_str(), percentile(latencies, 0.99));
  std::printf("bench %s.p50_ms %.2f ms\n", prefix.c_str(), percentile(latencies, 0.5));
  if (report_rss) {
    std::printf("bench backend.listener.rss_per_listener %ld bytes\n",
                (rss_after - rss_before) / (static_cast<long>(connections) * per_connection));
  }
  for (auto& s : sockets) {
    beast::error_code ec;
    s->close(websocket::close_code::normal, ec);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || argc > 8 || (argc == 8 && std::string(argv[7]) != "--rss")) {
    std::cerr << "usage: fanout_bench <port> <server pid> <connections> <listeners each> <rounds> <prefix> [--rss]\n";
    return 2;
  }
  try {
    return run(static_cast<unsigned short>(std::stoi(argv[1])), std::stoi(argv[2]), std::stoi(argv[3]),
               std::stoi(argv[4]), std::stoi(argv[5]), argv[6], argc == 8);
  } catch (const std::exception& e) {
    std::cerr << "fanout bench: " << e.what() << "\n";
    return 1;
  }
}
