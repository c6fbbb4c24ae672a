#pragma once
// The HTTP/WebSocket front: CORS, /healthz, routed handlers, the static web app and WebSocket upgrades.
#include <boost/asio.hpp>
#include <functional>
#include <memory>
#include <string>

#include "uvo/backend/router.h"
#include "uvo/backend/services.h"

namespace uvo::backend {

// The sending half of one WebSocket connection; thread-safe.
class WsOutput {
 public:
  virtual ~WsOutput() = default;
  // Queues a text frame; a connection whose queue grows past its limit is closed (slow client).
  virtual void send(std::string text) = 0;
  // Closes the connection (policy violation) with a reason.
  virtual void close(std::string reason) = 0;
};

// The receiving half: one per connection, created at upgrade.
class WsConnectionHandler {
 public:
  virtual ~WsConnectionHandler() = default;
  // One text message from the client (called in order, one at a time).
  virtual void on_message(std::string message) = 0;
  // The connection ended (either side, or a lost connection noticed by the heartbeat).
  virtual void on_close() = 0;
};

struct HttpServerOptions {
  const Config* config = nullptr;
  Router* router = nullptr;
  boost::asio::thread_pool* workers = nullptr;  // runs route handlers
  std::function<Result<Caller>(const std::string& authorization)> resolve_caller;
  std::function<std::shared_ptr<WsConnectionHandler>(std::shared_ptr<WsOutput>, const Caller&)> make_ws_handler;
  size_t max_body_bytes = 11 << 20;
  size_t max_ws_message_bytes = 11 << 20;
  size_t max_ws_queue_bytes = 64 << 20;
};

// Accepts connections on the configured address until the io_context stops.
class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, HttpServerOptions options);
  // Binds and starts accepting; returns the bound port (useful with port 0).
  Result<unsigned short> start();

 private:
  void accept();
  boost::asio::io_context& io_;
  HttpServerOptions options_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace uvo::backend
