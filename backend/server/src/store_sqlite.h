#pragma once
// The embedded document store on SQLite (WAL): a documents table and one index table of order-preserving keys.
// Reads use one connection per thread; all writes go through a single writer thread that groups the
// commits waiting in its queue into one SQLite transaction (one fsync), and acknowledges each commit
// only after the transaction holding it is durable (synchronous=FULL).
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store.h"

namespace uvo::backend {

// A read-only view on one thread's connection.
class SqliteStoreReader final : public StoreReader {
 public:
  explicit SqliteStoreReader(sqlite3* db) : db_(db) {}
  ~SqliteStoreReader() override;
  Result<std::optional<Document>> get(const std::string& path) override;
  void begin() override;
  void end() override;
  Status scan_index(const std::string& lower, const std::string& upper, bool reverse,
                    const std::function<bool(const std::string& key, const std::string& path)>& visit) override;
  Result<std::optional<std::pair<std::string, std::string>>> next_index(const std::string& after,
                                                                        const std::string& upper) override;
  Status scan_collection(const std::string& collection, bool reverse,
                         const std::function<bool(const std::string& path)>& visit) override;

 private:
  // One index scan's statement, kept prepared; busy while a scan steps through it.
  struct ScanStatement {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };
  sqlite3_stmt* prepare(const char* sql, unsigned flags = 0);
  sqlite3* db_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* next_ = nullptr;
  std::array<ScanStatement, 2> scans_;  // forward, reverse
};

class SqliteStore final : public Store {
 public:
  // Opens (creating when missing) <data_dir>/documents.sqlite and builds entries for newly declared
  // composite indexes.
  static Result<std::unique_ptr<SqliteStore>> open(const std::string& data_dir, std::vector<CompositeIndex> composites);
  ~SqliteStore() override;

  StoreReader& reader() override;
  // `done` runs on the writer thread once the writes are durable (or failed).
  void commit_async(std::vector<Write> writes, WriteCheck check,
                    std::function<void(Result<CommitResult>)> done) override;
  // Only valid inside a WriteCheck, which runs on the writer thread.
  Result<int64_t> count_in_write(const std::string& collection) override;
  // Listeners run on the writer thread, before the commits' writers are told.
  void set_change_listener(std::function<void(ChangeBatch)> listener) override;
  const std::vector<CompositeIndex>& composites() const override { return composites_; }
  // Receives, every few seconds while commits come in, a line on the writer's work: commits and
  // transactions (each one sync of the log) per second, commits per transaction, log pages and sync time.
  void set_activity_log(std::function<void(const std::string&)> log);

 private:
  struct Pending {
    std::vector<Write> writes;
    WriteCheck check;
    std::function<void(Result<CommitResult>)> done;
  };
  SqliteStore() = default;
  void writer_loop();
  void checkpoint_loop();
  // SQLite's hook after each commit with the pages in the write-ahead log.
  static int on_wal_commit(void* store, sqlite3* db, const char* name, int pages);
  Result<CommitResult> apply(Pending& p, std::vector<Change>& changes);
  void report_activity();
  Status backfill_composites();
  // Rewrites the single-field entries of the collection groups whose field overrides changed since the last
  // start (recorded in meta as "overrides:<group>").
  Status apply_field_overrides();
  int64_t next_commit_time();

  std::string file_;
  std::vector<CompositeIndex> composites_;
  sqlite3* writer_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Pending> queue_;
  bool stopping_ = false;
  std::thread thread_;
  // The write-ahead log is copied back into the database file by a thread of its own, so the writer's
  // commits do not wait for it.
  std::thread checkpointer_;
  std::mutex checkpoint_mu_;
  std::condition_variable checkpoint_cv_;
  bool checkpoint_wanted_ = false;
  bool checkpoint_stopping_ = false;
  // The frames in the log after the last commit (set by the writer's commit hook, read by the checkpointer).
  std::atomic<int> log_frames_{0};
  // Set by the checkpointer when it has copied back what it can while commits go on: the writer copies the
  // rest itself between two transactions, so that the log is whole in the database file and starts over, and
  // then clears it (under checkpoint_mu_; the writer's unlocked read only decides whether to look).
  std::atomic<bool> top_up_wanted_{false};
  std::function<void(ChangeBatch)> listener_;
  int64_t last_commit_us_ = 0;
  // The writer's work since the last report (writer thread only).
  struct Activity {
    uint64_t groups = 0, commits = 0, largest_group = 0, wal_frames = 0, sync_us = 0;
  };
  Activity activity_;
  int checkpoint_asked_at_ = 0;  // the log's size when the checkpointer was last asked to run
  std::chrono::steady_clock::time_point activity_since_ = std::chrono::steady_clock::now();
  std::function<void(const std::string&)> activity_log_;
  // Documents per collection, counted once and then kept up to date by every write (writer thread only). The
  // collections whose count a commit touched are forgotten when that commit is rolled back.
  std::unordered_map<std::string, int64_t> counts_;
  std::vector<std::string> counted_in_commit_;
  void adjust_count(const std::string& collection, int64_t by);
  void forget_counts_of_commit();
  // Prepared writer statements.
  sqlite3_stmt* w_get_ = nullptr;
  sqlite3_stmt* w_put_ = nullptr;
  sqlite3_stmt* w_del_ = nullptr;
  sqlite3_stmt* w_idx_put_ = nullptr;
  sqlite3_stmt* w_idx_del_ = nullptr;
  sqlite3_stmt* w_count_ = nullptr;
  sqlite3_stmt* w_savepoint_ = nullptr;
  sqlite3_stmt* w_release_ = nullptr;
  sqlite3_stmt* w_rollback_to_ = nullptr;
};

}  // namespace uvo::backend
