#pragma once
// Assembles uvo-backend: store, query engine, live queries, HTTP/WebSocket front and the modules.
// Asio and the server's parts stay in server.cc: this header declares them only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store.h"
#include "uvo/backend/services.h"

namespace uvo::backend {

class ClientApi;
class HttpServer;
class LiveQueries;
class QueryEngine;
class RulesHolder;
class ServerDatabase;

// A live connection whose session the server checks again from time to time.
class CheckedSession {
 public:
  virtual ~CheckedSession() = default;
  // Verifies the connection's session again and ends the connection when it no longer holds;
  // `account_generation` is the accounts' change generation read just before (see AccountChecker).
  virtual void recheck(std::optional<uint64_t> account_generation) = 0;
};

class Server {
 public:
  explicit Server(Config config);
  ~Server();
  // Opens the store (with `open_store`, the embedded store in the data folder when it is empty), registers
  // the core routes, lets `register_modules` add theirs, and starts listening. Returns the bound port.
  Result<unsigned short> start(const std::function<Status(Services&)>& register_modules,
                               const StoreOpener& open_store = nullptr);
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
  // The network loop, the worker pools (database requests; accounts, server functions and files, which may
  // wait on others) and the session sweep's timer.
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::mutex sockets_mu_;
  std::vector<std::weak_ptr<CheckedSession>> sockets_;
  Router router_;
  std::unique_ptr<RulesHolder> rules_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<QueryEngine> engine_;
  std::unique_ptr<ClientApi> api_;
  std::unique_ptr<ServerDatabase> database_;
  std::unique_ptr<LiveQueries> live_;
  std::unique_ptr<HttpServer> http_;
  Services services_;
  std::mutex verifier_mu_;
  TokenVerifier verifier_;
  AccountChecker account_checker_;
  std::atomic<uint64_t> next_session_{1};
};

}  // namespace uvo::backend
