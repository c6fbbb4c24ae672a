#pragma once
// Live queries: listeners of documents and queries, multiplexed per connection by target id.
// Each listener gets its current result at once, then one message per commit that changes it
// (documents added, modified, removed, including those entering or leaving a limit window).
// Listeners of the same query (or document) as the same caller share one evaluation: their group keeps
// the result once, works out each commit's message body once and hands the same bytes to every listener.
// Groups are indexed by document path, and query groups by collection and, when they have one, by an
// equality filter on a text field (`where teacherUid == "t1"`), so a commit re-evaluates only the groups
// whose results it may change. Each connection gets one frame per commit. All listener state lives on
// one thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
  // Changes were lost on their way here (the store's change log was trimmed past them): every listener's
  // query is run again and what changed since its last message is sent as usual.
  void resync();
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
  struct Identity;
  struct Session;
  struct Group;
  struct CollectionGroups;
  void post(std::function<void()> task);
  void run();
  void start(uint64_t session, std::shared_ptr<WsOutput> out, const Caller& caller, Request request);
  // Ends one listener; a group without listeners goes, and so does a connection.
  void remove(Session* s, int64_t target);
  void apply(const ChangeBatch& batch);
  void reread_all();
  // Appends a document listener's message for its document now being `now` (nullptr: gone) to `tail` and
  // remembers that version; false when the group already holds it.
  bool document_tail(Group* g, const Rules& rules, const Document* now,
                     std::unordered_map<std::string, std::string>& shared, std::string& tail);
  // Brings a windowed query group's result up to date with `changes` (in commit order) without running its
  // query and appends what entered, changed or left it to `tail`; false, with the group unchanged, when a
  // document outside the window may now belong in it (the query must run again).
  bool window_tail(Group* g, const Rules& rules, const std::vector<const Change*>& changes,
                   std::unordered_map<const Change*, std::unordered_map<std::string, std::string>>& shared,
                   std::string& tail);
  // Runs a query group's query again and appends what entered, changed or left its result to `tail`.
  Status requery_tail(Group* g, const Rules& rules, std::string& tail);
  // Adds a group's change message `tail` to the frame of each of its listeners' connections for commit
  // `epoch`, noting each connection in `outgoing` once.
  void add_to_frames(Group* g, const std::string& tail, uint64_t epoch, std::vector<Session*>& outgoing);
  // Sends each noted connection its frame: one message, or a JSON array of several (`commit_time_us`: the
  // commit the frames carry, for delivery timing; 0 when none). Connections whose frames hold the same
  // messages under the same targets share one copy of the bytes.
  void send_frames(std::vector<Session*>& outgoing, int64_t commit_time_us);
  // Ends every listener of a group with an error message.
  void fail(Group* g, const Status& status);
  void index(Group* g);
  void unindex(Group* g);
  // Appends the query groups `c` may concern to `out`, each once.
  void candidates(const Change& c, std::vector<Group*>& out);

  Store& store_;
  QueryEngine& engine_;
  RulesHolder& rules_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::atomic<size_t> count_{0};
  // Listener thread state.
  std::unordered_map<uint64_t, std::unique_ptr<Session>> sessions_;
  std::unordered_map<Group*, std::unique_ptr<Group>> groups_;
  std::unordered_map<std::string, Group*> joinable_;  // by query and caller: the group a new listener joins
  std::unordered_map<std::string, CollectionGroups> by_collection_;
  std::unordered_map<std::string, std::unordered_set<Group*>> by_document_;
  uint64_t epoch_ = 0;              // one per applied commit: marks the groups and connections it touched
  std::vector<std::string> tails_;  // the messages of the commit being sent, by group (see add_to_frames)
  std::thread thread_;
};

}  // namespace uvo::backend
