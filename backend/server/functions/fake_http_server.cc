/*
 * Runs a one-request-per-connection HTTP server on loopback for tests. The constructor binds port
 * 0 and starts an accept thread, which gives each connection its own thread. That thread reads one
 * request, records it, calls a copy of the current handler and writes one closing response. `mu_`
 * guards the handler, the recorded requests and the connection threads. The destructor sets
 * `stopping_`, wakes the blocked accept with a self-connection and releases any hanging answers
 * before joining every thread.
 */
#include "fake_http_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace uvo::functions::testing {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::asio::ip::tcp;

FakeHttpServer::FakeHttpServer(Handler handler)
    : acceptor_(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)), handler_(std::move(handler)) {
  accept_thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  // Wake the blocked accept with one last connection, then let the loop see the flag.
  {
    std::lock_guard lock(mu_);
    // The flag is set under `mu_` before the notify, so a hanging answer cannot miss the wake-up
    // between its check and its wait.
    stopping_ = true;
  }
  stopped_.notify_all();
  boost::system::error_code ec;
  {
    tcp::socket wake(io_);
    wake.connect(acceptor_.local_endpoint(), ec);
    // The join happens while the wake socket is still open, so the accept returns and `serve` sees
    // `stopping_` before the connection goes away.
    accept_thread_.join();
  }
  acceptor_.close(ec);
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mu_);
    // The accept thread has ended, so no new connection threads can be added after this swap.
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
}

std::string FakeHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

std::vector<FakeRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void FakeHttpServer::set_handler(Handler handler) {
  std::lock_guard lock(mu_);
  handler_ = std::move(handler);
}

void FakeHttpServer::serve() {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    // The self-connection from the destructor is dropped here unanswered, because `stopping_` is
    // already set.
    if (ec || stopping_) return;
    std::lock_guard lock(mu_);
    connections_.emplace_back([this, s = std::move(socket)]() mutable { answer(std::move(s)); });
  }
}

void FakeHttpServer::answer(tcp::socket socket) {
  boost::system::error_code ec;
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  http::read(socket, buffer, req, ec);
  if (ec) return;
  FakeRequest seen{std::string(req.method_string()), std::string(req.target()),
                   std::string(req[http::field::authorization]), req.body()};
  Handler handler;
  {
    std::lock_guard lock(mu_);
    requests_.push_back(seen);
    // The handler is copied under the lock, so a `set_handler` during this call affects only later
    // requests.
    handler = handler_;
  }
  FakeAnswer a = handler(seen);
  // A hanging answer holds its response until the destructor sets `stopping_`.
  if (a.hang) {
    std::unique_lock lock(mu_);
    stopped_.wait(lock, [this] { return stopping_.load(); });
  }
  http::response<http::string_body> res{static_cast<http::status>(a.status), req.version()};
  res.set(http::field::content_type, "application/json");
  res.keep_alive(false);
  res.body() = a.body;
  res.prepare_payload();
  http::write(socket, res, ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
}

}  // namespace uvo::functions::testing
