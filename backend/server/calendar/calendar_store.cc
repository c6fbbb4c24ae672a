/*
 * Keeps calendar state in one SQLite file: feed nonces with token digests, per-user reminder and
 * zone choices, lessons already shown with their change sequence, and reminder claims. Each method
 * takes the object's mutex, so calls through one store run one at a time, and runs either a single
 * statement or a group inside in_transaction. Stmt wraps prepare, bind, step and finalise for each
 * query. Reminders work as a lease: claim_reminder takes one, then the same claimer either calls
 * mark_sent, which makes it final, or release, which frees it for another claim.
 */
#include "uvo/calendar/calendar_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <mutex>

namespace uvo::calendar {
namespace {

using backend::Code;
using backend::error;

// One prepared statement, finalised at scope end.
class Stmt {
 public:
  // A prepare failure is kept in rc_ and returned by step, so callers handle it like any failed
  // step.
  Stmt(sqlite3* db, const char* sql) : db_(db) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  Stmt& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before step runs.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return ok() ? sqlite3_step(s_) : rc_; }
  std::string text(int col) const {
    const auto* p = sqlite3_column_text(s_, col);
    // Uses the explicit byte length so embedded NULs survive. A NULL column comes back as "", so
    // callers that must tell NULL apart check is_null first.
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, col)))
             : std::string();
  }
  int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
  bool is_null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  // Reads the connection's most recent error message.
  Status failure() const { return error(Code::kUnavailable, std::string("calendar store: ") + sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT (rolled back when it fails).
template <typename Fn>
Status in_transaction(sqlite3* db, Fn&& body) {
  // IMMEDIATE takes the write lock at BEGIN, so two connections cannot both read a reminder row
  // and then both write it. A waiting connection is held back by the busy timeout set in open.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return error(Code::kUnavailable, std::string("calendar store: ") + sqlite3_errmsg(db));
  Status st = body();
  if (st.ok() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return st;
  // A failed COMMIT is reported with its own message, captured before ROLLBACK runs.
  if (st.ok()) st = error(Code::kUnavailable, std::string("calendar store: ") + sqlite3_errmsg(db));
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return st;
}

// token_digest is UNIQUE, so one digest can map to only one uid. A NULL reminder means no choice
// has been made, and time_zone '' means no zone. Reminders are keyed by start_s as well, so a
// moved lesson gets a row of its own.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS feeds (uid TEXT PRIMARY KEY, nonce TEXT NOT NULL, token_digest TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS settings (uid TEXT PRIMARY KEY, reminder TEXT, time_zone TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS seen (owner_uid TEXT NOT NULL, slot_path TEXT NOT NULL, other_uid TEXT NOT NULL,
  fingerprint TEXT NOT NULL, sequence INTEGER NOT NULL, PRIMARY KEY (owner_uid, slot_path));
CREATE TABLE IF NOT EXISTS reminders (slot_path TEXT NOT NULL, recipient_uid TEXT NOT NULL, start_s INTEGER NOT NULL,
  state TEXT NOT NULL, claimer TEXT NOT NULL, claimed_at_us INTEGER NOT NULL,
  PRIMARY KEY (slot_path, recipient_uid, start_s));
)sql";

class SqliteCalendarStore final : public CalendarStore {
 public:
  explicit SqliteCalendarStore(sqlite3* db) : db_(db) {}
  ~SqliteCalendarStore() override;
  Status exec(const char* sql);

  Result<std::optional<FeedRecord>> feed_of(const std::string& uid) override;
  Result<std::optional<FeedRecord>> feed_by_digest(const std::string& digest) override;
  Status put_feed(const std::string& uid, const std::string& nonce, const std::string& digest) override;
  Status drop_feed(const std::string& uid) override;
  Result<UserSettings> settings_of(const std::string& uid) override;
  Status put_settings(const std::string& uid, const std::optional<std::string>& reminder,
                      const std::optional<std::string>& time_zone) override;
  Result<std::vector<SeenLesson>> seen_by(const std::string& owner_uid) override;
  Status record_seen(const std::string& owner_uid, std::vector<SeenLesson>& lessons,
                     const std::vector<std::string>& forget) override;
  Result<Claim> claim_reminder(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                               const std::string& claimer, int64_t now_us, int64_t stale_before_us) override;
  Status mark_sent(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                   const std::string& claimer) override;
  Status release(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                 const std::string& claimer) override;
  Result<int64_t> sent_count(const std::string& slot_path, const std::string& recipient_uid) override;
  Status forget_user(const std::string& uid) override;

 private:
  // Serialises this object's calls. Exclusion between separately opened stores relies on SQLite's
  // file locking.
  std::mutex mu_;
  sqlite3* db_;
};

}  // namespace

Result<std::unique_ptr<CalendarStore>> CalendarStore::open(const std::string& file) {
  // Private whatever the umask: created 0600 before SQLite opens it (its journals take the same mode).
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    // On failure SQLite may still return a handle that needs closing; closing a null handle does
    // nothing.
    sqlite3_close(db);
    return error(Code::kUnavailable, "cannot open " + file + ": " + msg);
  }
  // Waits up to 10000 ms for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db, 10000);
  auto store = std::make_unique<SqliteCalendarStore>(db);
  // WAL lets reads go on during a write, and FULL syncs at every commit. The IF NOT EXISTS schema
  // makes reopening an existing file harmless.
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
    // Returning here destroys the store, whose destructor closes the handle.
    if (auto st = store->exec(sql); !st.ok()) return st;
  }
  return std::unique_ptr<CalendarStore>(std::move(store));
}

SqliteCalendarStore::~SqliteCalendarStore() { sqlite3_close(db_); }

Status SqliteCalendarStore::exec(const char* sql) {
  char* msg = nullptr;
  // sqlite3_exec runs every statement in the string, which is how all four CREATE TABLE statements
  // in kSchema run in one call.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string text = msg ? msg : "unknown error";
    sqlite3_free(msg);
    return error(Code::kUnavailable, "calendar store: " + text);
  }
  return Status::Ok();
}

Result<std::optional<FeedRecord>> SqliteCalendarStore::feed_of(const std::string& uid) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT nonce FROM feeds WHERE uid = ?");
  s.bind(1, uid);
  int rc = s.step();
  if (rc == SQLITE_ROW) return std::optional<FeedRecord>(FeedRecord{uid, s.text(0)});
  if (rc == SQLITE_DONE) return std::optional<FeedRecord>();
  return s.failure();
}

Result<std::optional<FeedRecord>> SqliteCalendarStore::feed_by_digest(const std::string& digest) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT uid, nonce FROM feeds WHERE token_digest = ?");
  s.bind(1, digest);
  int rc = s.step();
  if (rc == SQLITE_ROW) return std::optional<FeedRecord>(FeedRecord{s.text(0), s.text(1)});
  if (rc == SQLITE_DONE) return std::optional<FeedRecord>();
  return s.failure();
}

Status SqliteCalendarStore::put_feed(const std::string& uid, const std::string& nonce, const std::string& digest) {
  std::lock_guard lock(mu_);
  Stmt s(db_,
         "INSERT INTO feeds (uid, nonce, token_digest) VALUES (?, ?, ?) "
         "ON CONFLICT (uid) DO UPDATE SET nonce = excluded.nonce, token_digest = excluded.token_digest");
  s.bind(1, uid).bind(2, nonce).bind(3, digest);
  return s.step() == SQLITE_DONE ? Status::Ok() : s.failure();
}

Status SqliteCalendarStore::drop_feed(const std::string& uid) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "DELETE FROM feeds WHERE uid = ?");
  s.bind(1, uid);
  return s.step() == SQLITE_DONE ? Status::Ok() : s.failure();
}

Result<UserSettings> SqliteCalendarStore::settings_of(const std::string& uid) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT reminder, time_zone FROM settings WHERE uid = ?");
  s.bind(1, uid);
  int rc = s.step();
  UserSettings out;
  if (rc == SQLITE_ROW) {
    // Only a non-NULL reminder is copied, so "no choice yet" stays distinct from any stored value.
    if (!s.is_null(0)) out.reminder = s.text(0);
    out.time_zone = s.text(1);
    return out;
  }
  // No row yields default settings: no reminder and an empty zone.
  if (rc == SQLITE_DONE) return out;
  return s.failure();
}

Status SqliteCalendarStore::put_settings(const std::string& uid, const std::optional<std::string>& reminder,
                                         const std::optional<std::string>& time_zone) {
  std::lock_guard lock(mu_);
  return in_transaction(db_, [&]() -> Status {
    // Makes sure a row exists, then updates only the fields that were given. An omitted field
    // keeps its stored value. The transaction applies all of this or none of it.
    Stmt ins(db_, "INSERT OR IGNORE INTO settings (uid) VALUES (?)");
    ins.bind(1, uid);
    if (ins.step() != SQLITE_DONE) return ins.failure();
    if (reminder) {
      Stmt s(db_, "UPDATE settings SET reminder = ? WHERE uid = ?");
      s.bind(1, *reminder).bind(2, uid);
      if (s.step() != SQLITE_DONE) return s.failure();
    }
    if (time_zone) {
      Stmt s(db_, "UPDATE settings SET time_zone = ? WHERE uid = ?");
      s.bind(1, *time_zone).bind(2, uid);
      if (s.step() != SQLITE_DONE) return s.failure();
    }
    return Status::Ok();
  });
}

Result<std::vector<SeenLesson>> SqliteCalendarStore::seen_by(const std::string& owner_uid) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT slot_path, other_uid, fingerprint, sequence FROM seen WHERE owner_uid = ?");
  s.bind(1, owner_uid);
  std::vector<SeenLesson> out;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) out.push_back({s.text(0), s.text(1), s.text(2), s.integer(3)});
  if (rc != SQLITE_DONE) return s.failure();
  return out;
}

// Computes each lesson's sequence and writes it back into lessons for the caller. All upserts run
// before the deletions in forget, so a path in both lists ends up deleted.
Status SqliteCalendarStore::record_seen(const std::string& owner_uid, std::vector<SeenLesson>& lessons,
                                        const std::vector<std::string>& forget) {
  std::lock_guard lock(mu_);
  return in_transaction(db_, [&]() -> Status {
    for (auto& lesson : lessons) {
      Stmt get(db_, "SELECT fingerprint, sequence, other_uid FROM seen WHERE owner_uid = ? AND slot_path = ?");
      get.bind(1, owner_uid).bind(2, lesson.slot_path);
      int rc = get.step();
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return get.failure();
      if (rc == SQLITE_ROW) {
        // An unchanged fingerprint keeps the stored sequence, and a changed one adds one. For
        // example, stored "w1" with sequence 0 and incoming "w2" gives 1. A slot not yet stored
        // starts at 0.
        lesson.sequence = get.integer(1) + (get.text(0) == lesson.fingerprint ? 0 : 1);
        // An empty other_uid keeps the person stored earlier instead of blanking it.
        if (lesson.other_uid.empty()) lesson.other_uid = get.text(2);
      } else {
        lesson.sequence = 0;
      }
      Stmt put(db_,
               "INSERT INTO seen (owner_uid, slot_path, other_uid, fingerprint, sequence) VALUES (?, ?, ?, ?, ?) "
               "ON CONFLICT (owner_uid, slot_path) DO UPDATE SET other_uid = excluded.other_uid, "
               "fingerprint = excluded.fingerprint, sequence = excluded.sequence");
      put.bind(1, owner_uid).bind(2, lesson.slot_path).bind(3, lesson.other_uid).bind(4, lesson.fingerprint);
      put.bind(5, lesson.sequence);
      if (put.step() != SQLITE_DONE) return put.failure();
    }
    for (const auto& path : forget) {
      Stmt del(db_, "DELETE FROM seen WHERE owner_uid = ? AND slot_path = ?");
      del.bind(1, owner_uid).bind(2, path);
      if (del.step() != SQLITE_DONE) return del.failure();
    }
    return Status::Ok();
  });
}

Result<Claim> SqliteCalendarStore::claim_reminder(const std::string& slot_path, const std::string& recipient_uid,
                                                  int64_t start_s, const std::string& claimer, int64_t now_us,
                                                  int64_t stale_before_us) {
  std::lock_guard lock(mu_);
  // Stays kTaken unless the write below succeeds.
  Claim outcome = Claim::kTaken;
  Status st = in_transaction(db_, [&]() -> Status {
    Stmt get(db_,
             "SELECT state, claimed_at_us FROM reminders WHERE slot_path = ? AND recipient_uid = ? AND start_s = ?");
    get.bind(1, slot_path).bind(2, recipient_uid).bind(3, start_s);
    int rc = get.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return get.failure();
    // A sent row is final. A claimed row still holds while claimed_at_us >= stale_before_us. A row
    // claimed at 100 blocks a claim with stale_before 50, but is overwritten by one with
    // stale_before 200, whoever its claimer was.
    if (rc == SQLITE_ROW && (get.text(0) == "sent" || get.integer(1) >= stale_before_us)) return Status::Ok();
    Stmt put(db_,
             "INSERT INTO reminders (slot_path, recipient_uid, start_s, state, claimer, claimed_at_us) "
             "VALUES (?, ?, ?, 'claimed', ?, ?) ON CONFLICT (slot_path, recipient_uid, start_s) DO UPDATE SET "
             "state = 'claimed', claimer = excluded.claimer, claimed_at_us = excluded.claimed_at_us");
    put.bind(1, slot_path).bind(2, recipient_uid).bind(3, start_s).bind(4, claimer).bind(5, now_us);
    if (put.step() != SQLITE_DONE) return put.failure();
    outcome = Claim::kClaimed;
    return Status::Ok();
  });
  if (!st.ok()) return st;
  return outcome;
}

Status SqliteCalendarStore::mark_sent(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                                      const std::string& claimer) {
  std::lock_guard lock(mu_);
  // Matches only the current claimer's row. Any other claimer updates no row and still gets Ok.
  Stmt s(
      db_,
      "UPDATE reminders SET state = 'sent' WHERE slot_path = ? AND recipient_uid = ? AND start_s = ? AND claimer = ?");
  s.bind(1, slot_path).bind(2, recipient_uid).bind(3, start_s).bind(4, claimer);
  return s.step() == SQLITE_DONE ? Status::Ok() : s.failure();
}

Status SqliteCalendarStore::release(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                                    const std::string& claimer) {
  std::lock_guard lock(mu_);
  // Removes only an unsent row held by this claimer. Sent rows are never deleted here, and a
  // non-matching call is a silent Ok.
  Stmt s(db_,
         "DELETE FROM reminders WHERE slot_path = ? AND recipient_uid = ? AND start_s = ? AND claimer = ? "
         "AND state = 'claimed'");
  s.bind(1, slot_path).bind(2, recipient_uid).bind(3, start_s).bind(4, claimer);
  return s.step() == SQLITE_DONE ? Status::Ok() : s.failure();
}

Result<int64_t> SqliteCalendarStore::sent_count(const std::string& slot_path, const std::string& recipient_uid) {
  std::lock_guard lock(mu_);
  // Counts sent rows across every start_s for the slot and recipient.
  Stmt s(db_, "SELECT COUNT(*) FROM reminders WHERE slot_path = ? AND recipient_uid = ? AND state = 'sent'");
  s.bind(1, slot_path).bind(2, recipient_uid);
  if (s.step() != SQLITE_ROW) return s.failure();
  return s.integer(0);
}

Status SqliteCalendarStore::forget_user(const std::string& uid) {
  std::lock_guard lock(mu_);
  return in_transaction(db_, [&]() -> Status {
    // Removes the user's feed, settings and the seen rows they own, all in one transaction. The
    // reminders table and seen rows naming the user as other_uid are left as they are.
    for (const char* sql : {"DELETE FROM feeds WHERE uid = ?", "DELETE FROM settings WHERE uid = ?",
                            "DELETE FROM seen WHERE owner_uid = ?"}) {
      Stmt s(db_, sql);
      s.bind(1, uid);
      if (s.step() != SQLITE_DONE) return s.failure();
    }
    return Status::Ok();
  });
}

}  // namespace uvo::calendar
