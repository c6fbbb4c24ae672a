#pragma once
// The server's document store on PostgreSQL, for several nodes sharing one database.
//
// Commits run on a thread of their own (never on the server's I/O threads), in the order they were queued:
// the commits waiting when the thread comes round share one PostgreSQL transaction (a group, made durable
// with one flush), each keeping its own result. A commit is acknowledged once its transaction is durable and
// its changes have gone to the change listener.
//
// Every commit, this node's and the other nodes', reaches the change listener exactly once and in sequence
// order. This node's own commits are handed over by the commit thread as soon as they are durable (once
// every earlier number has been); the other nodes' come with their announcements (NOTIFY carries the
// changes when they fit). One thread LISTENs for the announcements and reads the shared change log from
// the last number delivered whenever an announcement comes without its changes, a number is missing, no
// announcement came for half a second, or the connection was lost (it reconnects and catches up from its
// place). When the log was trimmed past that place, the gap listener is told (the live queries run their
// queries afresh) and delivery continues from the newest commit.
//
// The log is trimmed by whichever node gets there: commits older than `log_keep` and beyond the newest
// `log_keep_commits` go.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store.h"
#include "uvo/postgres/document_store.h"

namespace uvo::postgres {

struct StoreEngineOptions {
  size_t pool_size = 40;                // connections for reads and commits
  size_t max_group = 128;               // commits sharing one transaction at most
  std::chrono::milliseconds poll{500};  // the log is read this often without an announcement
  std::chrono::milliseconds log_keep{std::chrono::minutes(10)};
  int64_t log_keep_commits = 100000;
  std::chrono::milliseconds trim_every{std::chrono::seconds(30)};
  // An acknowledgement waits at most this long for its changes to reach the listener (the log cannot be
  // read, say); the commit is durable either way.
  std::chrono::milliseconds ack_wait{std::chrono::seconds(10)};
  // Logs each commit's way to the listener (committed, announced, read from the log, delivered) with
  // wall-clock timestamps to stderr (--log-level debug).
  bool trace = false;
};

class PgStore final : public backend::Store {
 public:
  // Connects to `url`, migrates the schema, builds newly declared composite indexes and starts following
  // the change log from its newest commit.
  static Result<std::unique_ptr<PgStore>> open(const std::string& url, std::vector<backend::CompositeIndex> composites,
                                               StoreEngineOptions options = {});
  ~PgStore() override;

  backend::StoreReader& reader() override;
  // `done` runs on a commit thread or on the log follower's thread.
  void commit_async(std::vector<backend::Write> writes, WriteCheck check,
                    std::function<void(Result<backend::CommitResult>)> done) override;
  Result<int64_t> count_in_write(const std::string& collection) override;
  void set_change_listener(std::function<void(backend::ChangeBatch)> listener) override;
  void set_gap_listener(std::function<void()> listener) override;
  const std::vector<backend::CompositeIndex>& composites() const override { return docs_->composites(); }

  // The last sequence number handed to the change listener.
  int64_t delivered_sequence() const { return delivered_.load(); }
  // The document store underneath (tests).
  PgDocumentStore& documents() { return *docs_; }

 private:
  struct Pending {
    std::vector<backend::Write> writes;
    WriteCheck check;
    std::function<void(Result<backend::CommitResult>)> done;
  };
  struct Waiting {
    backend::CommitResult result;
    std::function<void(Result<backend::CommitResult>)> done;
    std::chrono::steady_clock::time_point since;
  };
  PgStore(std::string url, StoreEngineOptions options) : url_(std::move(url)), options_(options) {}
  void commit_loop();
  void follow_loop();
  // Takes the commits numbered after delivered_ (their changes; null when they changed nothing) and hands
  // every one that follows on without a gap to the listener. Caller holds listener_mu_.
  void deliver_ready();
  // Delivers the log's commits after delivered_; false when the log could not be read.
  bool catch_up();
  void acknowledge_delivered(bool all_late);
  void trim_log();

  std::string url_;
  StoreEngineOptions options_;
  uint64_t id_ = 0;  // tells this store's thread readers apart from another's
  std::unique_ptr<PgDocumentStore> docs_;
  std::atomic<bool> stopping_{false};

  std::mutex queue_mu_;
  std::condition_variable queue_cv_;
  std::deque<Pending> queue_;
  std::thread committer_;

  // Held while the listeners run (and while delivered_ moves), so that once a listener is replaced the old
  // one is no longer running, and commits are handed over one at a time in order.
  std::mutex listener_mu_;
  std::function<void(backend::ChangeBatch)> listener_;
  std::function<void()> gap_listener_;
  std::map<int64_t, backend::ChangeBatch> ready_;  // known commits not yet deliverable, by number

  std::atomic<int64_t> delivered_{0};
  std::mutex ack_mu_;
  std::multimap<int64_t, Waiting> waiting_;  // by sequence number
  std::thread follower_;
  std::chrono::steady_clock::time_point last_trim_{};
};

// Opens the store named by the server's settings: PostgreSQL when --database / UVO_DATABASE holds a
// postgresql:// address, the embedded store in the data folder when it is empty; invalid-argument otherwise.
Result<std::unique_ptr<backend::Store>> open_store(const backend::Config& config,
                                                   std::vector<backend::CompositeIndex> composites);

}  // namespace uvo::postgres
