#include "store_sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// GCC 12 reports a false maybe-uninitialized inside std::variant moves of Result<CommitResult>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <unordered_map>

#include "index_keys.h"
#include "key_encoding.h"
#include "paths.h"
#include "store_sqlite_schema.h"
#include "store_vfs.h"
#include "value_json.h"
#include "write_application.h"

namespace json = boost::json;

namespace uvo::backend {
namespace {

constexpr size_t kMaxIndexEntries = 40000;
constexpr size_t kMaxGroup = 4096;
constexpr size_t kMaxCountedCollections = 100000;
// The checkpointer copies the log back into the database file each time this many frames were added to it
// (32 MiB of 4 KiB pages; a page rewritten by many commits in between is copied once); should the log reach
// kWriterCheckpointPages (128 MiB), the writer copies it back itself so that it stays bounded.
constexpr int kCheckpointPages = 8192;
constexpr int kWriterCheckpointPages = 32768;
// Commits go on adding frames while a checkpoint runs, so a checkpoint seldom copies the whole log, and only a
// log copied back whole starts over. The checkpointer goes round again for the frames added meanwhile (each
// round shorter than the last) while that leaves fewer behind, at most kCatchUpRounds times; the writer then
// copies the rest itself before its next transaction, a short pause after which the log starts over.
constexpr int kCatchUpRounds = 8;
constexpr int kTopUpFrames = 64;
// How often the writer reports its activity when asked to (set_activity_log).
constexpr auto kActivityPeriod = std::chrono::seconds(10);

Status sql_error(sqlite3* db, const std::string& what) {
  return error(Code::kInternal, what + ": " + sqlite3_errmsg(db));
}

Status exec(sqlite3* db, const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string m = msg ? msg : "unknown";
    sqlite3_free(msg);
    return error(Code::kInternal, std::string("SQLite: ") + m);
  }
  return Status::Ok();
}

void bind_text(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
void bind_blob(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
// Runs a prepared statement that returns no rows (a savepoint's start or end).
void step_once(sqlite3_stmt* s) {
  sqlite3_step(s);
  sqlite3_reset(s);
}
std::string column_string(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  int n = sqlite3_column_bytes(s, i);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

}  // namespace

Result<Document> decode_document(const std::string& path, std::string_view data, int64_t ctime, int64_t utime) {
  boost::system::error_code ec;
  json::parse_options opts;
  opts.max_depth = 64;
  // The parsed text only lives until it is converted: its nodes come from a buffer on the stack (and the heap
  // beyond it) that is let go of at once, instead of one allocation and one release per node.
  unsigned char scratch_buffer[8192];
  json::monotonic_resource scratch(scratch_buffer, sizeof scratch_buffer);
  json::value j = json::parse(data, ec, json::storage_ptr(&scratch), opts);
  if (ec) return error(Code::kInternal, "Stored document " + path + " is damaged.");
  auto fields = map_from_json(j);
  if (!fields.ok()) return error(Code::kInternal, "Stored document " + path + " is damaged.");
  return Document{path, std::move(fields.value()), ctime, utime};
}

// ---- reader ----

SqliteStoreReader::~SqliteStoreReader() {
  for (auto& scan : scans_) sqlite3_finalize(scan.stmt);
  sqlite3_finalize(get_);
  sqlite3_finalize(next_);
  sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteStoreReader::prepare(const char* sql, unsigned flags) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v3(db_, sql, -1, flags, &s, nullptr);
  return s;
}

void SqliteStoreReader::begin() { exec(db_, "BEGIN"); }
void SqliteStoreReader::end() { exec(db_, "COMMIT"); }

Result<std::optional<Document>> SqliteStoreReader::get(const std::string& path) {
  if (!get_) get_ = prepare("SELECT data, ctime, utime FROM docs WHERE coll = ?1 AND path = ?2");
  if (!get_) return sql_error(db_, "prepare");
  sqlite3_reset(get_);
  bind_text(get_, 1, parent_collection(path));
  bind_text(get_, 2, path);
  int rc = sqlite3_step(get_);
  if (rc == SQLITE_DONE) return std::optional<Document>();
  if (rc != SQLITE_ROW) return sql_error(db_, "read");
  auto doc =
      decode_document(path, column_string(get_, 0), sqlite3_column_int64(get_, 1), sqlite3_column_int64(get_, 2));
  sqlite3_reset(get_);
  if (!doc.ok()) return doc.status();
  return std::optional<Document>(std::move(doc.value()));
}

Status SqliteStoreReader::scan_index(const std::string& lower, const std::string& upper, bool reverse,
                                     const std::function<bool(const std::string&, const std::string&)>& visit) {
  // Each direction's statement is prepared once per connection; a scan started from inside another
  // scan's visit (the cached one still stepping) uses a statement of its own.
  ScanStatement& cached = scans_[reverse ? 1 : 0];
  const char* sql = reverse ? "SELECT k, path FROM idx WHERE k >= ?1 AND k < ?2 ORDER BY k DESC"
                            : "SELECT k, path FROM idx WHERE k >= ?1 AND k < ?2 ORDER BY k";
  const bool own = cached.busy;
  sqlite3_stmt* s = nullptr;
  if (own) {
    s = prepare(sql);
  } else {
    if (!cached.stmt) cached.stmt = prepare(sql, SQLITE_PREPARE_PERSISTENT);
    s = cached.stmt;
  }
  if (!s) return sql_error(db_, "prepare");
  bind_blob(s, 1, lower);
  bind_blob(s, 2, upper);
  if (!own) cached.busy = true;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (!visit(column_string(s, 0), column_string(s, 1))) break;
  }
  Status st = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? Status::Ok() : sql_error(db_, "scan");
  if (own) {
    sqlite3_finalize(s);
  } else {
    // Reset at once: a statement left stepping would hold the connection's read snapshot open.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    cached.busy = false;
  }
  return st;
}

Result<std::optional<std::pair<std::string, std::string>>> SqliteStoreReader::next_index(const std::string& after,
                                                                                         const std::string& upper) {
  if (!next_) next_ = prepare("SELECT k, path FROM idx WHERE k > ?1 AND k < ?2 ORDER BY k LIMIT 1");
  if (!next_) return sql_error(db_, "prepare");
  sqlite3_reset(next_);
  bind_blob(next_, 1, after);
  bind_blob(next_, 2, upper);
  int rc = sqlite3_step(next_);
  std::optional<std::pair<std::string, std::string>> out;
  if (rc == SQLITE_ROW)
    out.emplace(column_string(next_, 0), column_string(next_, 1));
  else if (rc != SQLITE_DONE)
    return sql_error(db_, "seek");
  sqlite3_reset(next_);
  return out;
}

Status SqliteStoreReader::scan_collection(const std::string& collection, bool reverse,
                                          const std::function<bool(const std::string&)>& visit) {
  sqlite3_stmt* s = prepare(reverse ? "SELECT path FROM docs WHERE coll = ?1 ORDER BY path DESC"
                                    : "SELECT path FROM docs WHERE coll = ?1 ORDER BY path");
  if (!s) return sql_error(db_, "prepare");
  bind_text(s, 1, collection);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (!visit(column_string(s, 0))) break;
  }
  Status st = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? Status::Ok() : sql_error(db_, "scan");
  sqlite3_finalize(s);
  return st;
}

// ---- store ----

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::string& data_dir,
                                                       std::vector<CompositeIndex> composites) {
  std::error_code fec;
  std::filesystem::create_directories(data_dir, fec);
  if (fec) return error(Code::kUnavailable, "Cannot create the data folder " + data_dir + ": " + fec.message());
  std::unique_ptr<SqliteStore> store(new SqliteStore());
  store->file_ = data_dir + "/documents.sqlite";
  store->composites_ = std::move(composites);
  // Private whatever the umask: made 0600 before SQLite opens it (its journals take the same mode).
  if (int fd = ::open((store->file_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
    (void)::fchmod(fd, 0600);
    ::close(fd);
  }
  // The writer gathers each commit's log writes into one (the readers and the checkpointer never write it).
  if (sqlite3_open_v2(store->file_.c_str(), &store->writer_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      writer_vfs_name()) != SQLITE_OK) {
    return error(Code::kUnavailable, "Cannot open " + store->file_ + ".");
  }
  sqlite3* db = store->writer_;
  sqlite3_busy_timeout(db, 10000);
  for (const char* sql : {
           "PRAGMA journal_mode=WAL",
           // FULL: the WAL is synced at every commit, so an acknowledged write survives power loss too.
           "PRAGMA synchronous=FULL",
           "PRAGMA cache_size=-65536",
           // A commit's savepoints keep their undo pages in memory, not in a temporary file opened and closed
           // for every group commit.
           "PRAGMA temp_store=MEMORY",
       }) {
    if (auto s = exec(db, sql); !s.ok()) return s;
  }
  if (auto s = prepare_document_tables(db); !s.ok()) return s;
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  };
  if (!prep("SELECT data, ctime, utime FROM docs WHERE coll = ?1 AND path = ?2", &store->w_get_) ||
      !prep("INSERT OR REPLACE INTO docs(path, coll, grp, data, ctime, utime) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
            &store->w_put_) ||
      !prep("DELETE FROM docs WHERE coll = ?1 AND path = ?2", &store->w_del_) ||
      !prep("INSERT OR REPLACE INTO idx(k, path) VALUES(?1, ?2)", &store->w_idx_put_) ||
      !prep("DELETE FROM idx WHERE k = ?1", &store->w_idx_del_) ||
      !prep("SELECT COUNT(*) FROM docs WHERE coll = ?1", &store->w_count_) ||
      !prep("SAVEPOINT w", &store->w_savepoint_) || !prep("RELEASE w", &store->w_release_) ||
      !prep("ROLLBACK TO w", &store->w_rollback_to_)) {
    return sql_error(db, "prepare");
  }
  sqlite3_wal_hook(db, &SqliteStore::on_wal_commit, store.get());
  if (auto s = store->backfill_composites(); !s.ok()) return s;
  if (auto s = store->apply_field_overrides(); !s.ok()) return s;
  {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT MAX(utime) FROM docs", -1, &s, nullptr);
    if (s && sqlite3_step(s) == SQLITE_ROW) store->last_commit_us_ = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  store->thread_ = std::thread([raw = store.get()] { raw->writer_loop(); });
  store->checkpointer_ = std::thread([raw = store.get()] { raw->checkpoint_loop(); });
  return store;
}

int SqliteStore::on_wal_commit(void* store, sqlite3* db, const char*, int pages) {
  auto* self = static_cast<SqliteStore*>(store);
  // The log holds `pages` frames after this commit: fewer than before means it started over.
  const int before = self->log_frames_.exchange(pages, std::memory_order_relaxed);
  self->activity_.wal_frames += pages >= before ? pages - before : pages;
  if (pages < self->checkpoint_asked_at_) self->checkpoint_asked_at_ = 0;
  if (pages >= kWriterCheckpointPages) {
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else if (pages - self->checkpoint_asked_at_ >= kCheckpointPages) {
    // Once per kCheckpointPages new frames: a log that could not start over (a reader still used it) is not
    // copied back again after every commit.
    self->checkpoint_asked_at_ = pages;
    {
      std::lock_guard lock(self->checkpoint_mu_);
      self->checkpoint_wanted_ = true;
    }
    self->checkpoint_cv_.notify_one();
  }
  return SQLITE_OK;
}

void SqliteStore::checkpoint_loop() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, checkpointer_vfs_name()) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    return;  // the writer's own bound still checkpoints
  }
  sqlite3_busy_timeout(db, 10000);
  // A connection learns that the file is in WAL mode, and opens the log, only once it has read from it: until
  // then a checkpoint call does nothing.
  if (auto s = exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1"); !s.ok()) {
    sqlite3_close_v2(db);
    return;
  }
  while (true) {
    {
      std::unique_lock lock(checkpoint_mu_);
      // A top-up still to do comes first: the writer could not do it while a checkpoint runs here.
      checkpoint_cv_.wait(lock, [&] { return checkpoint_stopping_ || (checkpoint_wanted_ && !top_up_wanted_); });
      if (checkpoint_stopping_) break;
      checkpoint_wanted_ = false;
    }
    // Passive: copies what no reader still needs, never blocking the writer or the readers.
    int behind_before = std::numeric_limits<int>::max();
    for (int round = 0; round < kCatchUpRounds; ++round) {
      int copied = 0;
      if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied) != SQLITE_OK ||
          copied < 0) {
        break;
      }
      const int behind = log_frames_.load(std::memory_order_relaxed) - copied;
      // Even with none behind the writer is asked: a commit may have added frames that it has not counted yet,
      // and its top-up costs nothing when there is nothing to copy.
      if (behind < 0) break;  // the log started over meanwhile
      if (behind <= kTopUpFrames || behind >= behind_before || round + 1 == kCatchUpRounds) {
        std::lock_guard lock(checkpoint_mu_);
        top_up_wanted_ = true;
        break;
      }
      behind_before = behind;
    }
  }
  sqlite3_close_v2(db);
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(checkpoint_mu_);
    checkpoint_stopping_ = true;
  }
  checkpoint_cv_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  for (auto* s : {w_get_, w_put_, w_del_, w_idx_put_, w_idx_del_, w_count_, w_savepoint_, w_release_, w_rollback_to_})
    sqlite3_finalize(s);
  sqlite3_close_v2(writer_);
}

Status SqliteStore::backfill_composites() {
  for (auto& index : composites_) {
    if (index.field_override) continue;
    std::string key = "composite:" + index.collection_group + ":" + index.name();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(writer_, "SELECT 1 FROM meta WHERE key = ?1", -1, &s, nullptr);
    bind_text(s, 1, key);
    bool built = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    if (built) continue;
    if (auto st = exec(writer_, "BEGIN IMMEDIATE"); !st.ok()) return st;
    sqlite3_prepare_v2(writer_, "SELECT path, data FROM docs WHERE grp = ?1", -1, &s, nullptr);
    bind_text(s, 1, index.collection_group);
    std::vector<CompositeIndex> one{index};
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string path = column_string(s, 0);
      auto doc = decode_document(path, column_string(s, 1), 0, 0);
      if (!doc.ok()) continue;
      for (auto& k : index_keys(path, doc->fields, one)) {
        if (k[0] != 'X') continue;
        sqlite3_reset(w_idx_put_);
        bind_blob(w_idx_put_, 1, k);
        bind_text(w_idx_put_, 2, path);
        sqlite3_step(w_idx_put_);
      }
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(writer_, "INSERT INTO meta(key, value) VALUES(?1, 'built')", -1, &s, nullptr);
    bind_text(s, 1, key);
    sqlite3_step(s);
    sqlite3_finalize(s);
    if (auto st = exec(writer_, "COMMIT"); !st.ok()) return st;
  }
  return Status::Ok();
}

Status SqliteStore::apply_field_overrides() {
  // What each collection group's overrides are now, and what they were when its entries were last written.
  std::map<std::string, std::string> wanted, recorded;
  std::map<std::string, std::vector<std::string>> names;
  for (const auto& d : composites_) {
    if (d.field_override) names[d.collection_group].push_back(d.name());
  }
  for (auto& [group, list] : names) {
    std::sort(list.begin(), list.end());
    for (const auto& n : list) wanted[group] += n + "\n";
  }
  const std::string prefix = "overrides:";
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(writer_, "SELECT key, value FROM meta WHERE key >= ?1 AND key < ?2", -1, &s, nullptr);
  bind_text(s, 1, prefix);
  bind_text(s, 2, prefix_successor(prefix));
  while (sqlite3_step(s) == SQLITE_ROW) recorded[column_string(s, 0).substr(prefix.size())] = column_string(s, 1);
  sqlite3_finalize(s);
  std::vector<std::string> changed;
  for (const auto& [group, list] : wanted) {
    auto it = recorded.find(group);
    if (it == recorded.end() || it->second != list) changed.push_back(group);
  }
  for (const auto& [group, list] : recorded) {
    if (!wanted.count(group)) changed.push_back(group);
  }
  if (changed.empty()) return Status::Ok();

  // Every single-field entry a document can have is among its entries without overrides: those the overrides
  // now switch off go, the others are (re)written.
  std::vector<CompositeIndex> unrestricted;
  for (const auto& d : composites_) {
    if (!d.field_override) unrestricted.push_back(d);
  }
  for (const auto& group : changed) {
    if (auto st = exec(writer_, "BEGIN IMMEDIATE"); !st.ok()) return st;
    sqlite3_prepare_v2(writer_, "SELECT path, data FROM docs WHERE grp = ?1", -1, &s, nullptr);
    bind_text(s, 1, group);
    Status failed = Status::Ok();
    while (failed.ok() && sqlite3_step(s) == SQLITE_ROW) {
      std::string path = column_string(s, 0);
      auto doc = decode_document(path, column_string(s, 1), 0, 0);
      if (!doc.ok()) continue;
      std::vector<std::string> all = index_keys(path, doc->fields, unrestricted);
      std::vector<std::string> kept = index_keys(path, doc->fields, composites_);
      for (const auto& k : all) {
        const bool keep = std::binary_search(kept.begin(), kept.end(), k);
        sqlite3_stmt* w = keep ? w_idx_put_ : w_idx_del_;
        sqlite3_reset(w);
        bind_blob(w, 1, k);
        if (keep) bind_text(w, 2, path);
        if (sqlite3_step(w) != SQLITE_DONE) failed = sql_error(writer_, "index");
      }
    }
    sqlite3_finalize(s);
    if (failed.ok()) {
      auto it = wanted.find(group);
      sqlite3_prepare_v2(writer_,
                         it == wanted.end() ? "DELETE FROM meta WHERE key = ?1"
                                            : "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)",
                         -1, &s, nullptr);
      bind_text(s, 1, prefix + group);
      if (it != wanted.end()) bind_text(s, 2, it->second);
      if (sqlite3_step(s) != SQLITE_DONE) failed = sql_error(writer_, "index");
      sqlite3_finalize(s);
    }
    if (!failed.ok()) {
      exec(writer_, "ROLLBACK");
      return failed;
    }
    if (auto st = exec(writer_, "COMMIT"); !st.ok()) return st;
  }
  return Status::Ok();
}

StoreReader& SqliteStore::reader() {
  thread_local std::unordered_map<std::string, std::unique_ptr<SqliteStoreReader>> readers;
  auto& slot = readers[file_];
  if (!slot) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, 10000);
    exec(db, "PRAGMA cache_size=-32768");
    slot = std::make_unique<SqliteStoreReader>(db);
  }
  return *slot;
}

void SqliteStore::set_change_listener(std::function<void(ChangeBatch)> listener) {
  std::lock_guard lock(mu_);
  listener_ = std::move(listener);
}

void SqliteStore::commit_async(std::vector<Write> writes, WriteCheck check,
                               std::function<void(Result<CommitResult>)> done) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) {
      done(error(Code::kUnavailable, "The server is shutting down."));
      return;
    }
    queue_.push_back(Pending{std::move(writes), std::move(check), std::move(done)});
  }
  cv_.notify_one();
}

int64_t SqliteStore::next_commit_time() {
  int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  last_commit_us_ = std::max(now, last_commit_us_ + 1);
  return last_commit_us_;
}

Result<int64_t> SqliteStore::count_in_write(const std::string& collection) {
  if (auto it = counts_.find(collection); it != counts_.end()) return it->second;
  sqlite3_reset(w_count_);
  bind_text(w_count_, 1, collection);
  if (sqlite3_step(w_count_) != SQLITE_ROW) {
    sqlite3_reset(w_count_);
    return sql_error(writer_, "count");
  }
  int64_t n = sqlite3_column_int64(w_count_, 0);
  sqlite3_reset(w_count_);
  counts_.emplace(collection, n);
  counted_in_commit_.push_back(collection);
  return n;
}

void SqliteStore::adjust_count(const std::string& collection, int64_t by) {
  auto it = counts_.find(collection);
  if (it == counts_.end()) return;
  it->second += by;
  counted_in_commit_.push_back(collection);
}

void SqliteStore::forget_counts_of_commit() {
  for (const auto& collection : counted_in_commit_) counts_.erase(collection);
  counted_in_commit_.clear();
}

Result<CommitResult> SqliteStore::apply(Pending& p, std::vector<Change>& changes) {
  CommitResult result;
  result.commit_time_us = next_commit_time();
  const int64_t t = result.commit_time_us;
  for (auto& w : p.writes) {
    if (auto s = check_document_path(w.path); !s.ok()) return s;
    std::optional<Document> before;
    const std::string collection = parent_collection(w.path);
    sqlite3_reset(w_get_);
    bind_text(w_get_, 1, collection);
    bind_text(w_get_, 2, w.path);
    int rc = sqlite3_step(w_get_);
    if (rc == SQLITE_ROW) {
      auto d = decode_document(w.path, column_string(w_get_, 0), sqlite3_column_int64(w_get_, 1),
                               sqlite3_column_int64(w_get_, 2));
      sqlite3_reset(w_get_);
      if (!d.ok()) return d.status();
      before = std::move(d.value());
    } else if (rc != SQLITE_DONE) {
      return sql_error(writer_, "read");
    }
    sqlite3_reset(w_get_);
    auto judged = judge_write(w, before, t);
    if (!judged.ok()) return judged.status();
    const Status& pre = judged->precondition;
    if (w.kind == Write::Kind::kVerify) {
      if (!pre.ok()) return pre;
      continue;
    }
    const Document* checked_before = judged->checked_before;
    std::optional<Document>& after = judged->after;
    if (p.check) {
      if (auto s = p.check(w, checked_before, after ? &*after : nullptr, p.writes); !s.ok()) return s;
    }
    if (!pre.ok()) return pre;
    if (!before && !after) continue;  // deleting a missing document

    std::vector<std::string> old_keys =
        before ? index_keys(w.path, before->fields, composites_) : std::vector<std::string>{};
    std::vector<std::string> new_keys =
        after ? index_keys(w.path, after->fields, composites_) : std::vector<std::string>{};
    if (new_keys.size() > kMaxIndexEntries) {
      return error(Code::kInvalidArgument, "Document " + w.path + " has too many index entries (at most 40000).");
    }
    if (after) {
      std::string data = json::serialize(map_to_json(after->fields));
      sqlite3_reset(w_put_);
      bind_text(w_put_, 1, w.path);
      bind_text(w_put_, 2, collection);
      bind_text(w_put_, 3, last_segment(collection));
      bind_text(w_put_, 4, data);
      sqlite3_bind_int64(w_put_, 5, after->create_time_us);
      sqlite3_bind_int64(w_put_, 6, after->update_time_us);
      if (sqlite3_step(w_put_) != SQLITE_DONE) return sql_error(writer_, "write");
      if (!before) adjust_count(collection, 1);
    } else {
      sqlite3_reset(w_del_);
      bind_text(w_del_, 1, collection);
      bind_text(w_del_, 2, w.path);
      if (sqlite3_step(w_del_) != SQLITE_DONE) return sql_error(writer_, "delete");
      adjust_count(collection, -1);
    }
    // Both key lists are sorted: remove the keys that went away, add the new ones.
    size_t i = 0, j = 0;
    while (i < old_keys.size() || j < new_keys.size()) {
      if (j == new_keys.size() || (i < old_keys.size() && old_keys[i] < new_keys[j])) {
        sqlite3_reset(w_idx_del_);
        bind_blob(w_idx_del_, 1, old_keys[i++]);
        if (sqlite3_step(w_idx_del_) != SQLITE_DONE) return sql_error(writer_, "index");
      } else if (i == old_keys.size() || new_keys[j] < old_keys[i]) {
        sqlite3_reset(w_idx_put_);
        bind_blob(w_idx_put_, 1, new_keys[j++]);
        bind_text(w_idx_put_, 2, w.path);
        if (sqlite3_step(w_idx_put_) != SQLITE_DONE) return sql_error(writer_, "index");
      } else {
        ++i;
        ++j;
      }
    }
    result.update_times_us.push_back(after ? t : 0);
    changes.push_back(Change{w.path, collection, std::move(before), std::move(after)});
  }
  return result;
}

void SqliteStore::writer_loop() {
  while (true) {
    std::vector<Pending> batch;
    std::function<void(ChangeBatch)> listener;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty() && stopping_) return;
      while (!queue_.empty() && batch.size() < kMaxGroup) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      listener = listener_;
    }
    std::vector<Result<CommitResult>> results;
    results.reserve(batch.size());
    auto changes = std::make_shared<std::vector<Change>>();
    // Counts stay for the collections written lately; far more than that is the memory of a long-gone load.
    if (counts_.size() > kMaxCountedCollections) counts_.clear();
    // The last frames the checkpointer left, copied while no commit adds more: the log can then start over.
    if (top_up_wanted_) {
      sqlite3_wal_checkpoint_v2(writer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      {
        std::lock_guard lock(checkpoint_mu_);
        top_up_wanted_ = false;
      }
      checkpoint_cv_.notify_one();
    }
    Status begin = exec(writer_, "BEGIN IMMEDIATE");
    for (auto& p : batch) {
      if (!begin.ok()) {
        results.push_back(error(Code::kUnavailable, "The database is unavailable: " + begin.message));
        continue;
      }
      step_once(w_savepoint_);
      const size_t first_change = changes->size();
      counted_in_commit_.clear();
      auto r = apply(p, *changes);
      if (r.ok()) {
        step_once(w_release_);
      } else {
        step_once(w_rollback_to_);
        step_once(w_release_);
        changes->resize(first_change);
        forget_counts_of_commit();
      }
      results.push_back(std::move(r));
    }
    if (begin.ok()) {
      const auto syncing = std::chrono::steady_clock::now();
      Status commit = exec(writer_, "COMMIT");
      activity_.sync_us +=
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - syncing).count();
      ++activity_.groups;
      activity_.commits += batch.size();
      activity_.largest_group = std::max<uint64_t>(activity_.largest_group, batch.size());
      if (!commit.ok()) {
        exec(writer_, "ROLLBACK");
        counts_.clear();
        changes->clear();
        for (auto& r : results) {
          if (r.ok()) r = error(Code::kUnavailable, "The commit failed: " + commit.message);
        }
      }
    }
    // The listener first: what the rules remembered about these documents is forgotten before any writer
    // learns that its commit is done, so the writer's next request is judged on the new data.
    if (listener && !changes->empty()) listener(std::move(changes));
    for (size_t i = 0; i < batch.size(); ++i) batch[i].done(std::move(results[i]));
    report_activity();
  }
}

void SqliteStore::set_activity_log(std::function<void(const std::string&)> log) {
  std::lock_guard lock(mu_);
  activity_log_ = std::move(log);
}

void SqliteStore::report_activity() {
  const auto now = std::chrono::steady_clock::now();
  if (now - activity_since_ < kActivityPeriod) return;
  std::function<void(const std::string&)> log;
  {
    std::lock_guard lock(mu_);
    log = activity_log_;
  }
  const double seconds = std::chrono::duration<double>(now - activity_since_).count();
  const Activity a = activity_;
  activity_ = Activity{};
  activity_since_ = now;
  if (!log || a.groups == 0) return;
  char line[320];
  std::snprintf(line, sizeof line,
                "store: %.0f commits/s in %.0f transactions/s (one sync each; %.1f commits per transaction, at most "
                "%llu), %.1f log pages per transaction, %.2f ms per sync",
                static_cast<double>(a.commits) / seconds, static_cast<double>(a.groups) / seconds,
                static_cast<double>(a.commits) / static_cast<double>(a.groups),
                static_cast<unsigned long long>(a.largest_group),
                static_cast<double>(a.wal_frames) / static_cast<double>(a.groups),
                static_cast<double>(a.sync_us) / 1000.0 / static_cast<double>(a.groups));
  log(line);
}

}  // namespace uvo::backend
