#pragma once
// The document store on PostgreSQL, with the operations and semantics of the embedded SQLite store:
// documents by path, the order-preserving index entries (bytea keys, compared bytewise), commits of a
// write set all-or-nothing with the access check given each document before and after, counts inside a
// commit, commit times, and a change log numbered by commit sequence (NOTIFY carries the number).
//
// Several nodes may share one database. Each commit runs in one PostgreSQL transaction that first takes
// an exclusive lock for every document it writes and a shared lock for every collection it writes, in one
// fixed order; a count inside a commit takes its collection's lock exclusively. Commits that touch the
// same documents (or count a collection another writes) therefore run one after the other, as they
// would in the embedded store, while unrelated commits run side by side. The sequence number is taken
// from a one-row counter at the very end of the commit, so numbers are dense and become visible in order.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index_config.h"
#include "uvo/backend/database.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"
#include "uvo/postgres/change_codec.h"
#include "uvo/postgres/pool.h"

namespace uvo::postgres {

// The channel NOTIFY announces commits on; the payload is the commit's sequence number.
inline constexpr const char* kCommitChannel = "uvo_commits";

// The access check of each write (an error rolls the whole commit back).
using backend::WriteCheck;

// One commit as the change log keeps it.
struct CommittedChanges {
  int64_t seq = 0;
  int64_t commit_time_us = 0;
  std::vector<Change> changes;
};

// Reads on one pooled connection; begin()/end() make several reads see one snapshot.
class PgReader {
 public:
  explicit PgReader(Lease lease) : lease_(std::move(lease)) {}
  // One document, or nullopt.
  Result<std::optional<backend::Document>> get(const std::string& path);
  // Starts/ends a read-only snapshot shared by the reads in between.
  Status begin();
  Status end();
  // Calls `visit(key, path)` for index entries with lower <= key < upper in key order (or reverse) until
  // it returns false.
  Status scan_index(const std::string& lower, const std::string& upper, bool reverse,
                    const std::function<bool(const std::string& key, const std::string& path)>& visit);
  // The first index entry with after < key < upper.
  Result<std::optional<std::pair<std::string, std::string>>> next_index(const std::string& after,
                                                                        const std::string& upper);
  // Calls `visit(path)` for the documents of one collection in path order (or reverse) until false.
  Status scan_collection(const std::string& collection, bool reverse,
                         const std::function<bool(const std::string& path)>& visit);

 private:
  Lease lease_;
};

class PgDocumentStore {
 public:
  // Connects to `url` (a pool of `pool_size`), migrates the schema to the newest version and builds the
  // entries of composite indexes declared since the last start (once, whichever node gets there first).
  static Result<std::unique_ptr<PgDocumentStore>> open(const std::string& url,
                                                       std::vector<backend::CompositeIndex> composites,
                                                       size_t pool_size = 8);

  // A reader on a connection of its own (returned to the pool when the reader goes away).
  Result<std::unique_ptr<PgReader>> reader();
  // Commits `writes` all-or-nothing and durably (synchronous commit) before returning; `check` runs for
  // each write. Commits that lose a deadlock or serialization conflict to another node are retried.
  // `sequence` (when given) receives the commit's number in the change log (0 when it changed nothing).
  Result<backend::CommitResult> commit(std::vector<backend::Write> writes, WriteCheck check = nullptr,
                                       int64_t* sequence = nullptr);
  // The documents in `collection` as the write being checked sees them (earlier writes of its commit
  // included). Only valid inside a WriteCheck, on the thread running the commit.
  Result<int64_t> count_in_write(const std::string& collection);

  // Up to `max_commits` commits with sequence numbers after `after_seq`, in order. Failed-precondition
  // when the log no longer holds the commit after `after_seq` (trimmed): the reader must start afresh.
  Result<std::vector<CommittedChanges>> read_changes(int64_t after_seq, size_t max_commits);
  // The sequence number of the last commit (0 before the first).
  Result<int64_t> last_sequence();
  // Removes the log's commits numbered up to `through_seq` (and, when given, committed before
  // `committed_before_us`); returns how many went.
  Result<int64_t> trim_changes(int64_t through_seq, int64_t committed_before_us = std::numeric_limits<int64_t>::max());

  const std::vector<backend::CompositeIndex>& composites() const { return composites_; }
  ConnectionPool& pool() { return pool_; }

 private:
  PgDocumentStore(const std::string& url, std::vector<backend::CompositeIndex> composites, size_t pool_size)
      : pool_(url, pool_size), composites_(std::move(composites)) {}
  Status backfill_composites();
  Result<backend::CommitResult> commit_once(Connection& conn, const std::vector<backend::Write>& writes,
                                            const WriteCheck& check, bool& retry, int64_t& sequence);
  int64_t next_commit_time(int64_t at_least);

  ConnectionPool pool_;
  std::vector<backend::CompositeIndex> composites_;
  std::mutex clock_mu_;
  int64_t last_commit_us_ = 0;
};

// A connection that LISTENs for commit announcements (for a node following other nodes' commits).
class CommitListener {
 public:
  // Connects to `url` and listens on kCommitChannel.
  static Result<std::unique_ptr<CommitListener>> open(const std::string& url);
  // The sequence numbers announced within `timeout_ms` (empty when none); unavailable when the connection
  // is lost (the caller reconnects and catches up with read_changes).
  Result<std::vector<int64_t>> wait(int timeout_ms);

 private:
  explicit CommitListener(std::unique_ptr<Connection> conn) : conn_(std::move(conn)) {}
  std::unique_ptr<Connection> conn_;
};

// The advisory-lock key of a document path or a collection (stable across nodes and builds).
int64_t document_lock_key(std::string_view path);
int64_t collection_lock_key(std::string_view collection);

}  // namespace uvo::postgres
