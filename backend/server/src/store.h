#pragma once
// The document store on SQLite (WAL): a documents table and one index table of order-preserving keys.
// Reads use one connection per thread; all writes go through a single writer thread that groups the
// commits waiting in its queue into one SQLite transaction (one fsync), and acknowledges each commit
// only after the transaction holding it is durable (synchronous=FULL).
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "change.h"
#include "index_config.h"
#include "uvo/backend/database.h"
#include "uvo/backend/status.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// A read-only view on one thread's connection.
class StoreReader {
 public:
  explicit StoreReader(sqlite3* db) : db_(db) {}
  ~StoreReader();
  // One document, or nullopt.
  Result<std::optional<Document>> get(const std::string& path);
  // Starts/ends a read transaction so several reads see one snapshot.
  void begin();
  void end();
  // Calls `visit(path)` for index entries with lower <= key < upper in key order (or reverse) until
  // it returns false.
  Status scan_index(const std::string& lower, const std::string& upper, bool reverse,
                    const std::function<bool(const std::string& key, const std::string& path)>& visit);
  // The first index entry with key > after and key < upper.
  Result<std::optional<std::pair<std::string, std::string>>> next_index(const std::string& after,
                                                                        const std::string& upper);
  // Calls `visit(path)` for the documents of one collection in id order (or reverse) until false.
  Status scan_collection(const std::string& collection, bool reverse,
                         const std::function<bool(const std::string& path)>& visit);

 private:
  sqlite3_stmt* prepare(const char* sql);
  sqlite3* db_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* next_ = nullptr;
};

class Store {
 public:
  // Opens (creating when missing) <data_dir>/documents.sqlite and builds entries for newly declared
  // composite indexes.
  static Result<std::unique_ptr<Store>> open(const std::string& data_dir, std::vector<CompositeIndex> composites);
  ~Store();

  // The calling thread's reader.
  StoreReader& reader();
  // Queues writes for the writer; `done` runs on the writer thread once they are durable (or failed).
  void commit_async(std::vector<Write> writes, WriteCheck check, std::function<void(Result<CommitResult>)> done);
  // Commits and waits.
  Result<CommitResult> commit(std::vector<Write> writes, WriteCheck check = nullptr);
  // The documents in `collection` as the write being checked sees them (earlier writes of its commit
  // group included). Only valid inside a WriteCheck, which runs on the writer thread.
  Result<int64_t> count_in_write(const std::string& collection);
  // Receives every committed change batch, in commit order, on the writer thread (keep it short).
  void set_change_listener(std::function<void(ChangeBatch)> listener);
  const std::vector<CompositeIndex>& composites() const { return composites_; }

 private:
  struct Pending {
    std::vector<Write> writes;
    WriteCheck check;
    std::function<void(Result<CommitResult>)> done;
  };
  Store() = default;
  void writer_loop();
  void checkpoint_loop();
  // SQLite's hook after each commit with the pages in the write-ahead log.
  static int on_wal_commit(void* store, sqlite3* db, const char* name, int pages);
  Result<CommitResult> apply(Pending& p, std::vector<Change>& changes);
  Status backfill_composites();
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
  std::function<void(ChangeBatch)> listener_;
  int64_t last_commit_us_ = 0;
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

// Decodes a stored document row.
Result<Document> decode_document(const std::string& path, std::string_view data, int64_t ctime, int64_t utime);

}  // namespace uvo::backend
