#pragma once
// Live queries: listeners of documents and queries, multiplexed per connection by target id.
// Each listener gets its current result at once, then one message per commit that changes it
// (documents added, modified, removed, including those entering or leaving a limit window).
// Listeners are indexed by collection path and document path, so a commit re-evaluates only the
// listeners of the collections it touched. All listener state lives on one thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "client_api.h"
#include "http_server.h"
#include "query_engine.h"
#include "store.h"

namespace uvo::backend {

class LiveQueries {
 public:
  static constexpr size_t kMaxListenersPerConnection = 1000;
  static constexpr size_t kMaxWindowedListenersPerConnection = 100;

  LiveQueries(Store& store, QueryEngine& engine, RulesHolder& rules);
  ~LiveQueries();
  // A commit's changes (called by the store's writer).
  void on_changes(ChangeBatch batch);
  // Starts a listener (`request` is a decoded listen request) for one connection.
  void listen(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request);
  // Ends one listener / every listener of a connection.
  void unlisten(uint64_t session, int64_t target);
  void drop_session(uint64_t session);
  // Runs `done` on the listener thread after everything queued before it (tests, benchmarks).
  void sync(std::function<void()> done);
  // Number of active listeners.
  size_t size();

 private:
  struct Listener;
  void post(std::function<void()> task);
  void run();
  void start(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request);
  void remove(Listener* l);
  void apply(const ChangeBatch& batch);
  void fail(Listener* l, const Status& status);

  Store& store_;
  QueryEngine& engine_;
  RulesHolder& rules_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::atomic<size_t> count_{0};
  // Listener thread state.
  std::unordered_map<uint64_t, std::unordered_map<int64_t, std::unique_ptr<Listener>>> by_session_;
  std::unordered_map<std::string, std::unordered_set<Listener*>> by_collection_;
  std::unordered_map<std::string, std::unordered_set<Listener*>> by_document_;
  std::thread thread_;
};

}  // namespace uvo::backend
