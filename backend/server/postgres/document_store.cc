#include "uvo/postgres/document_store.h"

// GCC 12 reports a false maybe-uninitialized inside std::variant moves of Result<CommitResult>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <map>
#include <set>

#include "index_keys.h"
#include "paths.h"
#include "uvo/postgres/migrations.h"
#include "value_json.h"
#include "wall_clock.h"
#include "write_application.h"

namespace uvo::postgres {
namespace {

using backend::CommitResult;
using backend::Document;
using backend::Write;

constexpr size_t kMaxIndexEntries = 40000;
constexpr int kPage = 256;
constexpr int kMaxAttempts = 8;
// The advisory lock held while composite index entries are built ("uvo-idx" in ASCII).
constexpr int64_t kBackfillLock = 0x75766f2d696478;

// The commit running on this thread, for counts asked for by its checks.
struct CommitContext {
  Connection* conn = nullptr;
  std::set<std::string> counted;         // collections whose lock this commit holds exclusively
  std::map<std::string, int64_t> added;  // documents the commit's accepted writes add to a collection so far
  const std::map<std::string, int64_t>* group_added = nullptr;  // ... and the earlier commits of its transaction
  bool conflict = false;                                        // a statement lost a deadlock/serialization conflict
};
thread_local CommitContext* current_commit = nullptr;

int64_t fnv1a(char tag, std::string_view s) {
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ULL;
  };
  mix(static_cast<unsigned char>(tag));
  mix(0);
  for (unsigned char c : s) mix(c);
  return static_cast<int64_t>(h);
}

Result<Document> document_from_row(const std::string& path, const Rows& rows, int row, int first_column) {
  auto fields = decode_fields(path, rows.bytes(row, first_column));
  if (!fields.ok()) return fields.status();
  return Document{path, std::move(fields.value()), rows.integer(row, first_column + 1),
                  rows.integer(row, first_column + 2)};
}

Status rollback_with(Connection& conn, Status s) {
  if (conn.healthy()) (void)conn.run("ROLLBACK");
  return s;
}

// Marks the commit as lost to a conflict when a statement failed with aborted (deadlock, serialization).
Status note_conflict(CommitContext& ctx, Status s) {
  if (s.code == Code::kAborted) ctx.conflict = true;
  return s;
}

}  // namespace

int64_t document_lock_key(std::string_view path) { return fnv1a('d', path); }
int64_t collection_lock_key(std::string_view collection) { return fnv1a('c', collection); }

// ---- reader ----

Result<std::optional<Document>> PgReader::get(const std::string& path) {
  auto rows = lease_->query("SELECT data, ctime, utime FROM docs WHERE path = $1", {text(path)});
  if (!rows.ok()) return rows.status();
  if (rows->size() == 0) return std::optional<Document>();
  auto doc = document_from_row(path, rows.value(), 0, 0);
  if (!doc.ok()) return doc.status();
  return std::optional<Document>(std::move(doc.value()));
}

Status PgReader::begin() { return lease_->run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
Status PgReader::end() { return lease_->run("COMMIT"); }

Status PgReader::scan_index(const std::string& lower, const std::string& upper, bool reverse,
                            const std::function<bool(const std::string&, const std::string&)>& visit) {
  // Page by page, each page continuing after the last key seen. The conditions on head (a key's first bytes)
  // follow from those on the key and let the B-tree find the range.
  std::optional<std::string> last;
  while (true) {
    Result<Rows> rows = Status::Ok();
    if (!reverse) {
      rows = last ? lease_->query(
                        "SELECT k, path FROM idx WHERE head >= substring($1::bytea FROM 1 FOR 1024) AND "
                        "head <= substring($2::bytea FROM 1 FOR 1024) AND k > $1 AND k < $2 "
                        "ORDER BY head, k LIMIT 256",
                        {bytes(*last), bytes(upper)})
                  : lease_->query(
                        "SELECT k, path FROM idx WHERE head >= substring($1::bytea FROM 1 FOR 1024) AND "
                        "head <= substring($2::bytea FROM 1 FOR 1024) AND k >= $1 AND k < $2 "
                        "ORDER BY head, k LIMIT 256",
                        {bytes(lower), bytes(upper)});
    } else {
      rows = lease_->query(
          "SELECT k, path FROM idx WHERE head >= substring($1::bytea FROM 1 FOR 1024) AND "
          "head <= substring($2::bytea FROM 1 FOR 1024) AND k >= $1 AND k < $2 "
          "ORDER BY head DESC, k DESC LIMIT 256",
          {bytes(lower), bytes(last ? *last : upper)});
    }
    if (!rows.ok()) return rows.status();
    const int n = rows->size();
    for (int i = 0; i < n; ++i) {
      if (!visit(rows->bytes(i, 0), rows->bytes(i, 1))) return Status::Ok();
    }
    if (n < kPage) return Status::Ok();
    last = rows->bytes(n - 1, 0);
  }
}

Result<std::optional<std::pair<std::string, std::string>>> PgReader::next_index(const std::string& after,
                                                                                const std::string& upper) {
  auto rows = lease_->query(
      "SELECT k, path FROM idx WHERE head >= substring($1::bytea FROM 1 FOR 1024) AND "
      "head <= substring($2::bytea FROM 1 FOR 1024) AND k > $1 AND k < $2 ORDER BY head, k LIMIT 1",
      {bytes(after), bytes(upper)});
  if (!rows.ok()) return rows.status();
  std::optional<std::pair<std::string, std::string>> out;
  if (rows->size() > 0) out.emplace(rows->bytes(0, 0), rows->bytes(0, 1));
  return out;
}

Status PgReader::scan_collection(const std::string& collection, bool reverse,
                                 const std::function<bool(const std::string&)>& visit) {
  std::optional<std::string> last;
  while (true) {
    Result<Rows> rows = Status::Ok();
    if (!last) {
      rows = lease_->query(reverse ? "SELECT path FROM docs WHERE coll = $1 ORDER BY path DESC LIMIT 256"
                                   : "SELECT path FROM docs WHERE coll = $1 ORDER BY path LIMIT 256",
                           {text(collection)});
    } else {
      rows = lease_->query(reverse ? "SELECT path FROM docs WHERE coll = $1 AND path < $2 ORDER BY path DESC LIMIT 256"
                                   : "SELECT path FROM docs WHERE coll = $1 AND path > $2 ORDER BY path LIMIT 256",
                           {text(collection), text(*last)});
    }
    if (!rows.ok()) return rows.status();
    const int n = rows->size();
    for (int i = 0; i < n; ++i) {
      if (!visit(rows->bytes(i, 0))) return Status::Ok();
    }
    if (n < kPage) return Status::Ok();
    last = rows->bytes(n - 1, 0);
  }
}

// ---- store ----

Result<std::unique_ptr<PgDocumentStore>> PgDocumentStore::open(const std::string& url,
                                                               std::vector<backend::CompositeIndex> composites,
                                                               size_t pool_size) {
  std::unique_ptr<PgDocumentStore> store(new PgDocumentStore(url, std::move(composites), pool_size));
  {
    auto lease = store->pool_.acquire();
    if (!lease.ok()) return lease.status();
    auto migrated = migrate(**lease);
    if (!migrated.ok()) return migrated.status();
  }
  if (auto s = store->backfill_composites(); !s.ok()) return s;
  return store;
}

Status PgDocumentStore::backfill_composites() {
  auto lease = pool_.acquire();
  if (!lease.ok()) return lease.status();
  Connection& conn = **lease;
  for (const auto& index : composites_) {
    const std::string key = "composite:" + index.collection_group + ":" + index.name();
    if (auto s = conn.run("BEGIN"); !s.ok()) return s;
    if (auto s = conn.run("SELECT pg_advisory_xact_lock($1)", {integer(kBackfillLock)}); !s.ok()) {
      return rollback_with(conn, s);
    }
    auto built = conn.query("SELECT 1 FROM meta WHERE key = $1", {text(key)});
    if (!built.ok()) return rollback_with(conn, built.status());
    if (built->size() == 0) {
      // Documents written meanwhile by other nodes take their entries in their own commits only when those
      // nodes know the index, so this runs while holding the collection group's documents still: every
      // writer of the group waits on the row locks taken here.
      auto docs = conn.query("SELECT path, data FROM docs WHERE grp = $1 FOR UPDATE", {text(index.collection_group)});
      if (!docs.ok()) return rollback_with(conn, docs.status());
      std::vector<backend::CompositeIndex> one{index};
      for (int i = 0; i < docs->size(); ++i) {
        const std::string path = docs->bytes(i, 0);
        auto fields = decode_fields(path, docs->bytes(i, 1));
        if (!fields.ok()) continue;
        std::vector<std::string> keys;
        for (auto& k : backend::index_keys(path, fields.value(), one)) {
          if (k[0] == 'X') keys.push_back(std::move(k));
        }
        if (keys.empty()) continue;
        if (auto s = conn.run("INSERT INTO idx (k, path) SELECT unnest($1::bytea[]), $2 "
                              "ON CONFLICT (head, sha256(k)) DO UPDATE SET path = EXCLUDED.path",
                              {text(bytea_array(keys)), text(path)});
            !s.ok()) {
          return rollback_with(conn, s);
        }
      }
      if (auto s = conn.run("INSERT INTO meta (key, value) VALUES ($1, 'built')", {text(key)}); !s.ok()) {
        return rollback_with(conn, s);
      }
    }
    if (auto s = conn.run("COMMIT"); !s.ok()) return rollback_with(conn, s);
  }
  return Status::Ok();
}

Result<std::unique_ptr<PgReader>> PgDocumentStore::reader() {
  auto lease = pool_.acquire();
  if (!lease.ok()) return lease.status();
  return std::make_unique<PgReader>(std::move(lease.value()));
}

int64_t PgDocumentStore::next_commit_time(int64_t at_least) {
  std::lock_guard lock(clock_mu_);
  last_commit_us_ = std::max({wall_clock_us(), last_commit_us_ + 1, at_least});
  return last_commit_us_;
}

Result<int64_t> PgDocumentStore::count_in_write(const std::string& collection) {
  CommitContext* ctx = current_commit;
  if (!ctx) return backend::error(Code::kInternal, "count_in_write outside a commit");
  // The first count takes the collection's lock exclusively: no other commit adds to or removes from the
  // collection until this one ends.
  const bool locked = ctx->counted.contains(collection);
  auto rows = locked ? ctx->conn->query("SELECT count(*) FROM docs WHERE coll = $1", {text(collection)})
                     : ctx->conn->query("SELECT uvo_lock_and_count($1, $2)",
                                        {integer(collection_lock_key(collection)), text(collection)});
  if (!rows.ok()) return note_conflict(*ctx, rows.status());
  ctx->counted.insert(collection);
  // The commit's earlier writes are judged but not yet written: they count as they will be.
  int64_t n = rows->integer(0, 0);
  if (auto it = ctx->added.find(collection); it != ctx->added.end()) n += it->second;
  if (auto it = ctx->group_added->find(collection); it != ctx->group_added->end()) n += it->second;
  return n;
}

Result<CommitResult> PgDocumentStore::commit(std::vector<Write> writes, WriteCheck check, int64_t* sequence,
                                             std::vector<Change>* changes) {
  for (const auto& w : writes) {
    if (auto s = backend::check_document_path(w.path); !s.ok()) return s;
  }
  Status last = Status::Ok();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.status();
    bool retry = false;
    int64_t seq = 0;
    std::vector<Change> made;
    auto result = commit_once(**lease, writes, check, retry, seq, made);
    if (result.ok()) {
      if (sequence) *sequence = seq;
      if (changes) *changes = std::move(made);
    }
    if (result.ok() || !retry) return result;
    last = result.status();  // nothing was written (a lost conflict, a stale connection): run it again
  }
  return last;
}

Result<CommitResult> PgDocumentStore::commit_once(Connection& conn, const std::vector<Write>& writes,
                                                  const WriteCheck& check, bool& retry, int64_t& sequence,
                                                  std::vector<Change>& changes) {
  if (auto s = conn.run("BEGIN"); !s.ok()) {
    // A pooled connection the server closed meanwhile (a restart): nothing was sent, another one is tried.
    retry = !conn.healthy();
    return s;
  }
  bool conflict = false;
  Unwritten unwritten;
  auto result = apply_commit(conn, writes, check, changes, conflict, unwritten);
  auto fail = [&](Status s) -> Status {
    retry = conflict;
    return rollback_with(conn, s);
  };
  if (!result.ok()) return fail(result.status());
  if (auto s = write_out(conn, unwritten); !s.ok()) {
    conflict = s.code == Code::kAborted;
    return fail(s);
  }
  if (!changes.empty()) {
    auto logged = log_commits(conn, {LoggedCommit{result->commit_time_us, encode_changes(changes)}});
    if (!logged.ok()) {
      conflict = logged.status().code == Code::kAborted;
      return fail(logged.status());
    }
    sequence = logged->front();
  }
  if (auto s = conn.run("COMMIT"); !s.ok()) {
    conflict = s.code == Code::kAborted;
    return fail(s);
  }
  return result;
}

void PgDocumentStore::commit_group(std::vector<GroupCommit>& group) {
  std::vector<GroupCommit*> live;  // the commits that reach the database
  for (auto& c : group) {
    c.result = CommitResult{};
    c.seq = 0;
    c.changes.clear();
    for (const auto& w : c.writes) {
      if (auto s = backend::check_document_path(w.path); !s.ok()) c.result = s;
    }
    if (c.result.ok()) live.push_back(&c);
  }
  if (live.empty()) return;
  if (live.size() == 1 || !commit_together(live)) {
    // Every commit on its own, each in a transaction of its own (with its retries).
    for (GroupCommit* c : live) {
      c->seq = 0;
      c->changes.clear();
      c->result = commit(c->writes, c->check, &c->seq, &c->changes);
    }
  }
}

bool PgDocumentStore::commit_together(const std::vector<GroupCommit*>& live) {
  auto lease = pool_.acquire();
  if (!lease.ok()) return false;
  Connection& conn = **lease;
  if (!conn.run("BEGIN").ok()) return false;
  // Each commit in turn, seeing the ones before it. A commit refused by a check or precondition wrote
  // nothing (writes happen only once every write of a commit was accepted) and leaves the transaction
  // usable; a failed statement (a lost conflict with another node, a lost connection) spoils the
  // transaction for all, and then every commit runs again on its own.
  std::vector<LoggedCommit> logged;
  std::vector<GroupCommit*> numbered;
  Unwritten unwritten;
  for (GroupCommit* c : live) {
    bool conflict = false;
    c->result = apply_commit(conn, c->writes, c->check, c->changes, conflict, unwritten);
    if (conn.in_failed_transaction() || !conn.healthy()) {
      (void)rollback_with(conn, Status::Ok());
      return false;
    }
    if (c->result.ok() && !c->changes.empty()) {
      logged.push_back(LoggedCommit{c->result->commit_time_us, encode_changes(c->changes)});
      numbered.push_back(c);
    }
  }
  if (!write_out(conn, unwritten).ok()) {
    (void)rollback_with(conn, Status::Ok());
    return false;
  }
  Status ended = Status::Ok();
  if (!logged.empty()) {
    auto seqs = log_commits(conn, logged);
    if (!seqs.ok()) {
      ended = seqs.status();
    } else {
      for (size_t i = 0; i < numbered.size(); ++i) numbered[i]->seq = seqs.value()[i];
    }
  }
  if (ended.ok()) ended = conn.run("COMMIT");
  if (ended.ok()) return true;
  (void)rollback_with(conn, Status::Ok());
  if (ended.code == Code::kAborted || conn.healthy()) return false;  // nothing was kept: run them again
  // The connection went during COMMIT: whether it took effect is unknown, as for a single commit.
  for (GroupCommit* c : live) {
    if (!c->result.ok()) continue;
    c->result = ended;
    c->seq = 0;
    c->changes.clear();
  }
  return true;
}

Result<std::vector<int64_t>> PgDocumentStore::log_commits(Connection& conn, const std::vector<LoggedCommit>& commits) {
  // The commits' numbers from the counter (its row stays locked until COMMIT, so numbers become visible in
  // order), their log entries, and their announcements, which PostgreSQL delivers when (and only if) the
  // transaction commits. An announcement carries the commit's changes when they fit in a notification.
  std::vector<std::string> times;
  std::vector<std::string> encoded;
  for (const auto& c : commits) {
    times.push_back(std::to_string(c.commit_time_us));
    encoded.push_back(c.changes);
  }
  auto rows = conn.query(
      "WITH c AS (UPDATE commit_counter SET seq = seq + $1 WHERE id = 1 RETURNING seq), "
      "l AS (INSERT INTO change_log (seq, commit_time_us, changes) "
      "SELECT c.seq - $1 + u.o, u.t, u.ch FROM c, unnest($2::bigint[], $3::bytea[]) WITH ORDINALITY AS u (t, ch, o) "
      "RETURNING seq, changes) "
      "SELECT seq, pg_notify($4, CASE WHEN octet_length(changes) <= $5 "
      "THEN seq::text || ' ' || convert_from(changes, 'UTF8') ELSE seq::text END) FROM l ORDER BY seq",
      {integer(static_cast<int64_t>(commits.size())), text(text_array(times)), text(bytea_array(encoded)),
       text(kCommitChannel), integer(static_cast<int64_t>(kMaxAnnouncedChanges))});
  if (!rows.ok()) return rows.status();
  std::vector<int64_t> out;
  for (int i = 0; i < rows->size(); ++i) out.push_back(rows->integer(i, 0));
  if (out.size() != commits.size()) return backend::error(Code::kInternal, "The change log took fewer commits.");
  return out;
}

Result<CommitResult> PgDocumentStore::apply_commit(Connection& conn, const std::vector<Write>& writes,
                                                   const WriteCheck& check, std::vector<Change>& changes,
                                                   bool& conflict, Unwritten& unwritten) {
  changes.clear();
  CommitContext ctx;
  ctx.conn = &conn;
  ctx.group_added = &unwritten.added;
  struct Scope {
    CommitContext* previous;
    explicit Scope(CommitContext* c) : previous(current_commit) { current_commit = c; }
    ~Scope() { current_commit = previous; }
  } scope(&ctx);
  auto fail = [&](Status s) -> Status {
    conflict = ctx.conflict;
    return s;
  };

  // The locks, sorted by key so that two commits never wait for each other in a circle.
  std::map<int64_t, bool> locks;  // key -> shared
  std::vector<std::string> paths;
  for (const auto& w : writes) {
    locks[document_lock_key(w.path)] = false;
    paths.push_back(w.path);
  }
  for (const auto& w : writes) {
    if (w.kind == Write::Kind::kVerify) continue;
    locks.emplace(collection_lock_key(backend::parent_collection(w.path)), true);
  }
  std::vector<std::string> keys;
  std::vector<std::string> shared;
  for (const auto& [key, is_shared] : locks) {
    keys.push_back(std::to_string(key));
    shared.push_back(is_shared ? "t" : "f");
  }
  // The locks, then the documents as they are now (no other commit can change them any more).
  std::map<std::string, std::optional<Document>> current;
  {
    auto rows = conn.query("SELECT path, data, ctime, utime FROM uvo_lock_and_read($1::bigint[], $2::boolean[], $3)",
                           {text(text_array(keys)), text(text_array(shared)), text(text_array(paths))});
    if (!rows.ok()) return fail(note_conflict(ctx, rows.status()));
    for (const auto& p : paths) current[p];
    for (int i = 0; i < rows->size(); ++i) {
      const std::string path = rows->bytes(i, 0);
      auto doc = document_from_row(path, rows.value(), i, 1);
      if (!doc.ok()) return fail(doc.status());
      current[path] = std::move(doc.value());
    }
    // As the transaction's earlier commits left them.
    for (const auto& p : paths) {
      if (auto it = unwritten.docs.find(p); it != unwritten.docs.end()) current[p] = it->second.after;
    }
  }
  // The commit time is later than every version it replaces, whatever the clocks of the other nodes.
  int64_t newest = 0;
  for (const auto& [path, doc] : current) {
    if (doc) newest = std::max(newest, doc->update_time_us + 1);
  }
  CommitResult result;
  result.commit_time_us = next_commit_time(newest);
  const int64_t t = result.commit_time_us;

  // First every write is judged and checked, each seeing the ones before it; only then is anything written,
  // so a refused commit leaves no trace in the transaction.
  struct Planned {
    const Write* write;
    std::string collection;
    std::optional<Document> before;
    std::optional<Document> after;
    std::vector<std::string> old_keys;
    std::vector<std::string> new_keys;
  };
  std::vector<Planned> planned;
  for (const auto& w : writes) {
    std::optional<Document> before = current[w.path];
    auto judged = backend::judge_write(w, before, t);
    if (!judged.ok()) return fail(judged.status());
    const Status& pre = judged->precondition;
    if (w.kind == Write::Kind::kVerify) {
      if (!pre.ok()) return fail(pre);
      continue;
    }
    const Document* checked_before = judged->checked_before;
    std::optional<Document>& after = judged->after;
    if (check) {
      if (auto s = check(w, checked_before, after ? &*after : nullptr, writes); !s.ok()) return fail(s);
      if (ctx.conflict) return fail(backend::error(Code::kAborted, "The commit lost a conflict; retrying."));
    }
    if (!pre.ok()) return fail(pre);
    if (!before && !after) continue;  // deleting a missing document

    Planned p{&w, backend::parent_collection(w.path), before, after, {}, {}};
    if (before) p.old_keys = backend::index_keys(w.path, before->fields, composites_);
    if (after) p.new_keys = backend::index_keys(w.path, after->fields, composites_);
    if (p.new_keys.size() > kMaxIndexEntries) {
      return fail(backend::error(Code::kInvalidArgument,
                                 "Document " + w.path + " has too many index entries (at most 40000)."));
    }
    if (!before) ctx.added[p.collection] += 1;
    if (!after) ctx.added[p.collection] -= 1;
    result.update_times_us.push_back(after ? t : 0);
    current[w.path] = std::move(after);
    planned.push_back(std::move(p));
  }

  // Accepted: its writes join what the transaction writes at its end.
  for (auto& p : planned) {
    auto [it, first] = unwritten.docs.try_emplace(p.write->path);
    Unwritten::Doc& d = it->second;
    if (first) {
      d.collection = p.collection;
      d.existed = p.before.has_value();
      d.old_keys = std::move(p.old_keys);
    }
    d.after = p.after;
    d.new_keys = std::move(p.new_keys);
    changes.push_back(Change{p.write->path, p.collection, std::move(p.before), std::move(p.after)});
  }
  for (const auto& [collection, n] : ctx.added) unwritten.added[collection] += n;
  return result;
}

Status PgDocumentStore::write_out(Connection& conn, const Unwritten& unwritten) {
  if (unwritten.docs.empty()) return Status::Ok();
  // Every document once, from its state before the transaction to its state after it, with its index entries.
  std::vector<std::string> put_paths, put_colls, put_groups, put_data, put_ctimes, put_utimes, deleted, gone, added,
      added_paths;
  static const std::vector<std::string> kNone;
  for (const auto& [path, d] : unwritten.docs) {
    if (d.after) {
      put_paths.push_back(path);
      put_colls.push_back(d.collection);
      put_groups.push_back(backend::last_segment(d.collection));
      put_data.push_back(encode_fields(d.after->fields));
      put_ctimes.push_back(std::to_string(d.after->create_time_us));
      put_utimes.push_back(std::to_string(d.after->update_time_us));
    } else if (d.existed) {
      deleted.push_back(path);
    }
    // Both key lists are sorted: remove the keys that went away, add the new ones.
    const auto& old_keys = d.existed ? d.old_keys : kNone;
    const auto& new_keys = d.after ? d.new_keys : kNone;
    std::set_difference(old_keys.begin(), old_keys.end(), new_keys.begin(), new_keys.end(), std::back_inserter(gone));
    std::set_difference(new_keys.begin(), new_keys.end(), old_keys.begin(), old_keys.end(), std::back_inserter(added));
    added_paths.resize(added.size(), path);
  }
  return conn.run(
      "WITH put AS (INSERT INTO docs (path, coll, grp, data, ctime, utime) "
      "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::bytea[], $5::bigint[], $6::bigint[]) "
      "ON CONFLICT (path) DO UPDATE SET data = EXCLUDED.data, ctime = EXCLUDED.ctime, utime = EXCLUDED.utime), "
      "del AS (DELETE FROM docs WHERE path = ANY($7::text[])), "
      "gone AS (DELETE FROM idx USING unnest($8::bytea[]) AS g (k) "
      "WHERE idx.head = substring(g.k FROM 1 FOR 1024) AND idx.k = g.k), "
      "added AS (INSERT INTO idx (k, path) SELECT * FROM unnest($9::bytea[], $10::text[]) "
      "ON CONFLICT (head, sha256(k)) DO UPDATE SET path = EXCLUDED.path) "
      "SELECT 1",
      {text(text_array(put_paths)), text(text_array(put_colls)), text(text_array(put_groups)),
       text(bytea_array(put_data)), text(text_array(put_ctimes)), text(text_array(put_utimes)),
       text(text_array(deleted)), text(bytea_array(gone)), text(bytea_array(added)), text(text_array(added_paths))});
}

Result<std::vector<CommittedChanges>> PgDocumentStore::read_changes(int64_t after_seq, size_t max_commits) {
  auto lease = pool_.acquire();
  if (!lease.ok()) return lease.status();
  // One statement, so one snapshot: the log's entries and the counter agree.
  auto rows = (*lease)->query(
      "SELECT c.seq, l.seq, l.commit_time_us, l.changes FROM commit_counter c LEFT JOIN LATERAL "
      "(SELECT seq, commit_time_us, changes FROM change_log WHERE seq > $1 ORDER BY seq LIMIT $2) l ON true "
      "WHERE c.id = 1 ORDER BY l.seq",
      {integer(after_seq), integer(static_cast<int64_t>(max_commits))});
  if (!rows.ok()) return rows.status();
  std::vector<CommittedChanges> out;
  int64_t last = 0;
  for (int i = 0; i < rows->size(); ++i) {
    last = rows->integer(i, 0);
    if (rows->is_null(i, 1)) continue;
    CommittedChanges c;
    c.seq = rows->integer(i, 1);
    c.commit_time_us = rows->integer(i, 2);
    auto changes = decode_changes(rows->bytes(i, 3));
    if (!changes.ok()) return changes.status();
    c.changes = std::move(changes.value());
    out.push_back(std::move(c));
  }
  // Numbers are dense: a first entry past after_seq + 1, or none while later commits exist, means trimmed.
  const bool trimmed =
      !out.empty() ? out.front().seq != after_seq + 1 : (max_commits > 0 && rows->size() > 0 && last > after_seq);
  if (trimmed) {
    return backend::error(Code::kFailedPrecondition,
                          "The change log no longer holds the commits after " + std::to_string(after_seq) + ".");
  }
  return out;
}

Result<int64_t> PgDocumentStore::last_sequence() {
  auto lease = pool_.acquire();
  if (!lease.ok()) return lease.status();
  auto rows = (*lease)->query("SELECT seq FROM commit_counter WHERE id = 1");
  if (!rows.ok()) return rows.status();
  return rows->integer(0, 0);
}

Result<int64_t> PgDocumentStore::trim_changes(int64_t through_seq, int64_t committed_before_us) {
  auto lease = pool_.acquire();
  if (!lease.ok()) return lease.status();
  auto rows = (*lease)->query("DELETE FROM change_log WHERE seq <= $1 AND commit_time_us < $2",
                              {integer(through_seq), integer(committed_before_us)});
  if (!rows.ok()) return rows.status();
  return rows->affected();
}

// ---- commit announcements ----

Result<std::unique_ptr<CommitListener>> CommitListener::open(const std::string& url) {
  auto conn = Connection::open(url);
  if (!conn.ok()) return conn.status();
  // The channel name is a fixed identifier of this program, not input.
  if (auto s = conn.value()->run(std::string("LISTEN ") + kCommitChannel); !s.ok()) return s;
  return std::unique_ptr<CommitListener>(new CommitListener(std::move(conn.value())));
}

Result<std::vector<Announcement>> CommitListener::wait(int timeout_ms) {
  auto received = conn_->wait_for_notifications(timeout_ms);
  if (!received.ok()) return received.status();
  std::vector<Announcement> out;
  for (const auto& n : received.value()) {
    if (n.channel != kCommitChannel) continue;
    if (auto a = parse_announcement(n.payload)) out.push_back(std::move(*a));
  }
  return out;
}

std::optional<Announcement> parse_announcement(std::string_view payload) {
  const size_t space = payload.find(' ');
  const std::string_view number = payload.substr(0, space);
  Announcement a;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), a.seq);
  if (ec != std::errc() || end != number.data() + number.size() || number.empty() || a.seq <= 0) return std::nullopt;
  if (space != std::string_view::npos) a.changes = std::string(payload.substr(space + 1));
  return a;
}

}  // namespace uvo::postgres
