#pragma once
// Assembles uvo-backend: store, query engine, live queries, HTTP/WebSocket front and the modules.
#include <boost/asio.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "client_api.h"
#include "http_server.h"
#include "live_queries.h"
#include "query_engine.h"
#include "store.h"
#include "uvo/backend/services.h"

namespace uvo::backend {

// A live connection whose session the server checks again from time to time.
class CheckedSession {
 public:
  virtual ~CheckedSession() = default;
  // Verifies the connection's session again and ends the connection when it no longer holds.
  virtual void recheck() = 0;
};

class Server {
 public:
  explicit Server(Config config);
  ~Server();
  // Opens the store, registers the core routes, lets `register_modules` add theirs, and starts
  // listening. Returns the bound port.
  Result<unsigned short> start(const std::function<Status(Services&)>& register_modules);
  // Serves until SIGINT/SIGTERM or stop().
  void run();
  void stop();
  const Config& config() const { return config_; }

 private:
  Result<Caller> resolve_caller(const std::string& authorization);
  Result<Caller> verify_token(const std::string& token);
  // Re-checks every signed-in WebSocket session once a second.
  void sweep_sessions();

  // The modules' objects: declared first, so they outlive everything else of the server.
  std::vector<std::shared_ptr<void>> module_objects_;
  std::mutex account_hooks_mu_;
  std::vector<std::function<void(const std::string&)>> account_hooks_;
  Config config_;
  boost::asio::io_context io_;
  boost::asio::thread_pool workers_{4};        // database requests
  boost::asio::thread_pool call_workers_{16};  // accounts, server functions, files: may wait on others
  boost::asio::steady_timer sweep_timer_{io_};
  std::mutex sockets_mu_;
  std::vector<std::weak_ptr<CheckedSession>> sockets_;
  Router router_;
  RulesHolder rules_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<QueryEngine> engine_;
  std::unique_ptr<ClientApi> api_;
  std::unique_ptr<ServerDatabase> database_;
  std::unique_ptr<LiveQueries> live_;
  std::unique_ptr<HttpServer> http_;
  Services services_;
  std::mutex verifier_mu_;
  TokenVerifier verifier_;
  std::atomic<uint64_t> next_session_{1};
};

}  // namespace uvo::backend
