#pragma once
// The HTTP/WebSocket front: CORS, /healthz, routed handlers, the static web app and WebSocket upgrades.
#include <boost/asio.hpp>
#include <chrono>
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
  // As send, for bytes that other connections' frames share (kept, not copied), carrying the changes of the
  // commit that started at `commit_time_us` (0: none; its writing is timed when delivery timing is on).
  virtual void send_shared(std::shared_ptr<const std::string> text, int64_t commit_time_us) {
    (void)commit_time_us;
    send(std::string(*text));
  }
  // Closes the connection (policy violation) with a reason.
  virtual void close(std::string reason) = 0;
  // Sets the largest message the client may send (small until the connection has signed in).
  virtual void set_message_limit(size_t bytes) = 0;
  // Starts reading again after on_message asked for a pause.
  virtual void resume_reading() = 0;
};

// The receiving half: one per connection, created at upgrade.
class WsConnectionHandler {
 public:
  virtual ~WsConnectionHandler() = default;
  // One text message from the client (called in order, one at a time). Returns false to pause reading
  // (too much in flight); the handler then calls WsOutput::resume_reading when it can take more.
  virtual bool on_message(std::string message) = 0;
  // The connection ended (either side, or a lost connection noticed by the heartbeat).
  virtual void on_close() = 0;
};

struct HttpServerOptions {
  const Config* config = nullptr;
  Router* router = nullptr;
  boost::asio::thread_pool* workers = nullptr;       // runs the database routes (/v1/db/)
  boost::asio::thread_pool* call_workers = nullptr;  // runs every other route (accounts, functions, files)
  std::function<Result<Caller>(const std::string& authorization)> resolve_caller;
  std::function<std::shared_ptr<WsConnectionHandler>(std::shared_ptr<WsOutput>, const Caller&)> make_ws_handler;
  size_t max_body_bytes = 11 << 20;
  size_t max_ws_message_bytes = 11 << 20;
  size_t max_ws_queue_bytes = 64 << 20;
  // What a connection that has not signed in may send: a body (a request without a valid
  // "Authorization" header) or a WebSocket message before a successful auth.
  size_t max_unauthenticated_bytes = 64 << 10;
  // Open connections at once, overall (also kept below the process's descriptor limit) and per client address.
  size_t max_connections = 4096;
  size_t max_connections_per_address = 256;
};

// Accepts connections on the configured address until the io_context stops.
class ConnectionCounter;

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, HttpServerOptions options);
  ~HttpServer();
  // Binds and starts accepting; returns the bound port (useful with port 0).
  Result<unsigned short> start();

 private:
  void accept();
  void accept_later();
  boost::asio::io_context& io_;
  HttpServerOptions options_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  std::chrono::milliseconds backoff_{0};
  std::shared_ptr<ConnectionCounter> counter_;
};

}  // namespace uvo::backend
