#pragma once
// The document store on PostgreSQL, with the operations and semantics of the embedded SQLite store:
// documents by path, the order-preserving index entries (bytea keys, compared bytewise), commits of a
// write set all-or-nothing with the access check given each document before and after, counts inside a
// commit, commit times, and a change log numbered by commit sequence (NOTIFY announces each number, with
// the commit's changes when they fit in a notification).
//
// Several nodes may share one database. Each commit takes an exclusive lock for every document it writes
// and a shared lock for every collection it writes, in one fixed order; a count inside a commit takes its
// collection's lock exclusively. Commits that touch the same documents (or count a collection another
// writes) therefore run one after the other, as they would in the embedded store, while unrelated commits
// run side by side. Several commits may share one PostgreSQL transaction (a group, made durable with one
// flush), each judged on its own. Sequence numbers come from a one-row counter taken at the very end of
// the transaction, so numbers are dense and become visible in order.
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

// The channel NOTIFY announces commits on. The payload is the commit's sequence number, followed by a
// space and its changes (encoded as in the log) when they take at most kMaxAnnouncedChanges bytes.
inline constexpr const char* kCommitChannel = "uvo_commits";
inline constexpr size_t kMaxAnnouncedChanges = 7900;  // PostgreSQL's payloads stay under 8000 bytes

// One commit announcement: its number and, when they fitted, its encoded changes.
struct Announcement {
  int64_t seq = 0;
  std::optional<std::string> changes;
};
// The announcement in a notification's payload; nullopt when it is not one of ours.
std::optional<Announcement> parse_announcement(std::string_view payload);

// The access check of each write (an error rolls the whole commit back).
using backend::WriteCheck;

// One commit as the change log keeps it.
struct CommittedChanges {
  int64_t seq = 0;
  int64_t commit_time_us = 0;
  std::vector<Change> changes;
};

// One commit of a group (PgDocumentStore::commit_group): its writes and check, and what became of it.
struct GroupCommit {
  std::vector<backend::Write> writes;
  WriteCheck check;
  Result<backend::CommitResult> result = backend::CommitResult{};
  int64_t seq = 0;              // its number in the change log (0 when it changed nothing or failed)
  std::vector<Change> changes;  // what it changed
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
  // `sequence` (when given) receives the commit's number in the change log (0 when it changed nothing),
  // `changes` (when given) what it changed.
  Result<backend::CommitResult> commit(std::vector<backend::Write> writes, WriteCheck check = nullptr,
                                       int64_t* sequence = nullptr, std::vector<Change>* changes = nullptr);
  // Commits each of `group` in turn, each seeing the ones before it and keeping its own result (a refused
  // commit changes nothing), in one transaction made durable once for all; their numbers follow the
  // group's order. When that transaction cannot finish (a conflict with another node, a lost connection)
  // the commits run again one by one.
  void commit_group(std::vector<GroupCommit>& group);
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
  // What the commits of one transaction write, held until it is written in one statement: each document's
  // state before the transaction and after its last accepted write, and the documents each collection
  // gained (or lost).
  struct Unwritten {
    struct Doc {
      std::string collection;
      bool existed = false;
      std::optional<backend::Document> after;
      std::vector<std::string> old_keys;
      std::vector<std::string> new_keys;
    };
    std::map<std::string, Doc> docs;
    std::map<std::string, int64_t> added;
  };
  // A commit's log entry before it has a number.
  struct LoggedCommit {
    int64_t commit_time_us;
    std::string changes;  // encoded
  };
  Status backfill_composites();
  Result<backend::CommitResult> commit_once(Connection& conn, const std::vector<backend::Write>& writes,
                                            const WriteCheck& check, bool& retry, int64_t& sequence,
                                            std::vector<Change>& changes);
  // The group in one transaction; false when it had to be given up with nothing kept.
  bool commit_together(const std::vector<GroupCommit*>& live);
  // Takes locks, then judges and checks the writes against the documents as the transaction (with
  // `unwritten`) sees them; an accepted commit joins `unwritten`, a refused one leaves no trace.
  // `conflict`: a statement lost to another node.
  Result<backend::CommitResult> apply_commit(Connection& conn, const std::vector<backend::Write>& writes,
                                             const WriteCheck& check, std::vector<Change>& changes, bool& conflict,
                                             Unwritten& unwritten);
  // Writes `unwritten`'s documents and index entries in one statement.
  Status write_out(Connection& conn, const Unwritten& unwritten);
  // Numbers, logs and announces `commits` (in order) inside the open transaction; their numbers.
  Result<std::vector<int64_t>> log_commits(Connection& conn, const std::vector<LoggedCommit>& commits);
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
  // The commits announced within `timeout_ms` (empty when none); unavailable when the connection is lost
  // (the caller reconnects and catches up with read_changes).
  Result<std::vector<Announcement>> wait(int timeout_ms);

 private:
  explicit CommitListener(std::unique_ptr<Connection> conn) : conn_(std::move(conn)) {}
  std::unique_ptr<Connection> conn_;
};

// The advisory-lock key of a document path or a collection (stable across nodes and builds).
int64_t document_lock_key(std::string_view path);
int64_t collection_lock_key(std::string_view collection);

}  // namespace uvo::postgres
