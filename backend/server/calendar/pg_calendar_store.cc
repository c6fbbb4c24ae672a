// The calendar store in the PostgreSQL database several nodes share: one node's reminder sender and
// another's cannot both claim a reminder, and a feed turned on through one node answers on every node.
#include "uvo/calendar/calendar_store.h"
#include "uvo/postgres/state_pool.h"

namespace uvo::calendar {

using backend::Code;
using postgres::integer;
using postgres::Param;
using postgres::text;

namespace {

// Prefixes every error that leaves this store, so callers' logs show which module failed.
Status with_context(Status s) {
  s.message = "calendar store: " + s.message;
  return s;
}

// Booleans go to the server as the text "true" or "false", which the CASE WHEN in put_settings
// reads as a condition.
Param flag(bool value) { return text(value ? "true" : "false"); }

// Every call except the two transactional ones takes its own pooled connection through query(), so
// separate calls never share a transaction.
class PgCalendarStore final : public CalendarStore {
 public:
  explicit PgCalendarStore(std::unique_ptr<postgres::ConnectionPool> pool) : pool_(std::move(pool)) {}

  // Returns an empty optional when the user has no feed row, and the stored nonce when there is
  // one.
  Result<std::optional<FeedRecord>> feed_of(const std::string& uid) override {
    auto rows = query("SELECT nonce FROM calendar_feeds WHERE uid = $1", {text(uid)});
    if (!rows.ok()) return rows.status();
    if (rows->size() == 0) return std::optional<FeedRecord>();
    return std::optional<FeedRecord>(FeedRecord{uid, rows->bytes(0, 0)});
  }

  // Finds a feed from the digest of its token; only the first row is read.
  Result<std::optional<FeedRecord>> feed_by_digest(const std::string& digest) override {
    auto rows = query("SELECT uid, nonce FROM calendar_feeds WHERE token_digest = $1", {text(digest)});
    if (!rows.ok()) return rows.status();
    if (rows->size() == 0) return std::optional<FeedRecord>();
    return std::optional<FeedRecord>(FeedRecord{rows->bytes(0, 0), rows->bytes(0, 1)});
  }

  // Upserts by uid, so turning a feed on again replaces the nonce and digest, and the old token's
  // digest stops matching.
  Status put_feed(const std::string& uid, const std::string& nonce, const std::string& digest) override {
    return query(
               "INSERT INTO calendar_feeds (uid, nonce, token_digest) VALUES ($1, $2, $3) ON CONFLICT (uid) DO UPDATE "
               "SET nonce = excluded.nonce, token_digest = excluded.token_digest",
               {text(uid), text(nonce), text(digest)})
        .status();
  }

  Status drop_feed(const std::string& uid) override {
    return query("DELETE FROM calendar_feeds WHERE uid = $1", {text(uid)}).status();
  }

  // A user with no row gets a default UserSettings. A NULL reminder stays unset so callers fall
  // back to the role's default, while time_zone is read directly because put_settings never stores
  // it as NULL.
  Result<UserSettings> settings_of(const std::string& uid) override {
    auto rows = query("SELECT reminder, time_zone FROM calendar_settings WHERE uid = $1", {text(uid)});
    if (!rows.ok()) return rows.status();
    UserSettings out;
    if (rows->size() == 0) return out;
    if (!rows->is_null(0, 0)) out.reminder = rows->bytes(0, 0);
    out.time_zone = rows->bytes(0, 1);
    return out;
  }

  // On insert, a left-out reminder is stored as NULL and a left-out zone as ''. For example,
  // put_settings(uid, "2h", nullopt) on a row holding a zone changes only the reminder, because $5
  // is false.
  Status put_settings(const std::string& uid, const std::optional<std::string>& reminder,
                      const std::optional<std::string>& time_zone) override {
    // One statement: a choice left out keeps what is stored, whichever node stored it.
    return query(
               "INSERT INTO calendar_settings (uid, reminder, time_zone) VALUES ($1, $2, coalesce($3, '')) "
               "ON CONFLICT (uid) DO UPDATE SET "
               "reminder = CASE WHEN $4 THEN excluded.reminder ELSE calendar_settings.reminder END, "
               "time_zone = CASE WHEN $5 THEN excluded.time_zone ELSE calendar_settings.time_zone END",
               {text(uid), reminder ? text(*reminder) : postgres::null_param(),
                time_zone ? text(*time_zone) : postgres::null_param(), flag(reminder.has_value()),
                flag(time_zone.has_value())})
        .status();
  }

  // Returns every lesson recorded for this owner, in whatever order the database gives.
  Result<std::vector<SeenLesson>> seen_by(const std::string& owner_uid) override {
    auto rows = query("SELECT slot_path, other_uid, fingerprint, sequence FROM calendar_seen WHERE owner_uid = $1",
                      {text(owner_uid)});
    if (!rows.ok()) return rows.status();
    std::vector<SeenLesson> out;
    for (int i = 0; i < rows->size(); ++i) {
      out.push_back({rows->bytes(i, 0), rows->bytes(i, 1), rows->bytes(i, 2), rows->integer(i, 3)});
    }
    return out;
  }

  // lessons is taken by reference because each entry's sequence, and an empty other_uid, are
  // filled in from what is stored and handed back to the caller.
  Status record_seen(const std::string& owner_uid, std::vector<SeenLesson>& lessons,
                     const std::vector<std::string>& forget) override {
    // The advisory lock is keyed by a hash of "calendar-seen/" plus the owner and is held until
    // COMMIT or ROLLBACK. Two nodes recording the same owner therefore run one after the other,
    // and neither reads a sequence the other is about to raise.
    return in_transaction([&](postgres::Connection& c) -> Status {
      // One owner's feed is recorded by one node at a time, so each change raises the sequence once.
      if (auto s = c.run("SELECT pg_advisory_xact_lock(hashtextextended($1, 7))", {text("calendar-seen/" + owner_uid)});
          !s.ok())
        return s;
      for (auto& lesson : lessons) {
        auto got = c.query(
            "SELECT fingerprint, sequence, other_uid FROM calendar_seen WHERE owner_uid = $1 AND slot_path = $2",
            {text(owner_uid), text(lesson.slot_path)});
        if (!got.ok()) return got.status();
        if (got->size() == 1) {
          // An unchanged fingerprint keeps the sequence and a changed one adds one. For example,
          // stored fingerprint A with sequence 3 and incoming B gives 4.
          lesson.sequence = got->integer(0, 1) + (got->bytes(0, 0) == lesson.fingerprint ? 0 : 1);
          // An empty other_uid from the caller keeps the one already stored instead of clearing
          // it.
          if (lesson.other_uid.empty()) lesson.other_uid = got->bytes(0, 2);
        } else {
          // A slot seen for the first time starts at sequence 0.
          lesson.sequence = 0;
        }
        if (auto s = c.run("INSERT INTO calendar_seen (owner_uid, slot_path, other_uid, fingerprint, sequence) "
                           "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (owner_uid, slot_path) DO UPDATE SET other_uid = "
                           "excluded.other_uid, fingerprint = excluded.fingerprint, sequence = excluded.sequence",
                           {text(owner_uid), text(lesson.slot_path), text(lesson.other_uid), text(lesson.fingerprint),
                            integer(lesson.sequence)});
            !s.ok())
          return s;
      }
      // Deletions run after the upserts, so a path given both in lessons and in forget ends up
      // deleted.
      for (const auto& path : forget) {
        if (auto s = c.run("DELETE FROM calendar_seen WHERE owner_uid = $1 AND slot_path = $2",
                           {text(owner_uid), text(path)});
            !s.ok())
          return s;
      }
      return Status::Ok();
    });
  }

  // The WHERE on the conflict branch only lets a row be taken over when it was never marked sent
  // and its claim is older than stale_before_us. A fresh claim, including this claimer's own,
  // returns no row and so counts as kTaken.
  Result<Claim> claim_reminder(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                               const std::string& claimer, int64_t now_us, int64_t stale_before_us) override {
    // One statement: a row comes back only when this call inserted the claim or took over a stale one.
    auto rows = query(
        "INSERT INTO calendar_reminders (slot_path, recipient_uid, start_s, state, claimer, claimed_at_us) "
        "VALUES ($1, $2, $3, 'claimed', $4, $5) ON CONFLICT (slot_path, recipient_uid, start_s) DO UPDATE SET "
        "state = 'claimed', claimer = excluded.claimer, claimed_at_us = excluded.claimed_at_us "
        "WHERE calendar_reminders.state <> 'sent' AND calendar_reminders.claimed_at_us < $6 RETURNING 1",
        {text(slot_path), text(recipient_uid), integer(start_s), text(claimer), integer(now_us),
         integer(stale_before_us)});
    if (!rows.ok()) return rows.status();
    // RETURNING 1 yields one row exactly when this statement inserted or took over the claim.
    return rows->size() == 1 ? Claim::kClaimed : Claim::kTaken;
  }

  // Matches on the claimer as well, so a claim another process has since taken over is left alone
  // and the call still succeeds.
  Status mark_sent(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                   const std::string& claimer) override {
    return query(
               "UPDATE calendar_reminders SET state = 'sent' WHERE slot_path = $1 AND recipient_uid = $2 AND "
               "start_s = $3 AND claimer = $4",
               {text(slot_path), text(recipient_uid), integer(start_s), text(claimer)})
        .status();
  }

  // Deletes only a row still in 'claimed' state under this claimer, so a reminder already marked
  // sent is never forgotten and re-sent.
  Status release(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                 const std::string& claimer) override {
    return query(
               "DELETE FROM calendar_reminders WHERE slot_path = $1 AND recipient_uid = $2 AND start_s = $3 AND "
               "claimer = $4 AND state = 'claimed'",
               {text(slot_path), text(recipient_uid), integer(start_s), text(claimer)})
        .status();
  }

  // Counts sent reminders for the slot and recipient across every start time they were sent for.
  Result<int64_t> sent_count(const std::string& slot_path, const std::string& recipient_uid) override {
    auto rows =
        query("SELECT count(*) FROM calendar_reminders WHERE slot_path = $1 AND recipient_uid = $2 AND state = 'sent'",
              {text(slot_path), text(recipient_uid)});
    if (!rows.ok()) return rows.status();
    // count(*) always yields exactly one row, so row 0 is read without a size check.
    return rows->integer(0, 0);
  }

  // Removes the feed, the settings and the seen lessons together: either all three deletes commit
  // or none do.
  Status forget_user(const std::string& uid) override {
    return in_transaction([&](postgres::Connection& c) -> Status {
      for (const char* sql :
           {"DELETE FROM calendar_feeds WHERE uid = $1", "DELETE FROM calendar_settings WHERE uid = $1",
            "DELETE FROM calendar_seen WHERE owner_uid = $1"}) {
        if (auto s = c.run(sql, {text(uid)}); !s.ok()) return s;
      }
      return Status::Ok();
    });
  }

 private:
  // Errors from acquiring a connection and from the statement both get the store's prefix.
  Result<postgres::Rows> query(const std::string& sql, const std::vector<Param>& params) {
    auto lease = pool_->acquire();
    if (!lease.ok()) return with_context(lease.status());
    auto rows = (*lease)->query(sql, params);
    if (!rows.ok()) return with_context(rows.status());
    return rows;
  }

  // Runs `body` inside BEGIN ... COMMIT on one connection (rolled back when it fails).
  template <typename Fn>
  Status in_transaction(Fn&& body) {
    auto lease = pool_->acquire();
    if (!lease.ok()) return with_context(lease.status());
    postgres::Connection& c = **lease;
    // A failed BEGIN returns before the body runs, so no ROLLBACK is sent.
    if (auto s = c.run("BEGIN"); !s.ok()) return with_context(s);
    Status st = body(c);
    // COMMIT runs only after a successful body, and its own failure also leads to the rollback
    // below.
    if (st.ok()) st = c.run("COMMIT");
    // The ROLLBACK's result is discarded so that the caller sees the error that caused it.
    if (!st.ok()) {
      (void)c.run("ROLLBACK");
      return with_context(st);
    }
    return st;
  }

  std::unique_ptr<postgres::ConnectionPool> pool_;
};

}  // namespace

// Opens the shared connection pool and wraps it in a store; a pool that cannot be opened comes
// back as a prefixed error.
Result<std::unique_ptr<CalendarStore>> CalendarStore::open_postgres(const std::string& url) {
  auto pool = postgres::open_state_pool(url);
  if (!pool.ok()) return with_context(pool.status());
  return std::unique_ptr<CalendarStore>(std::make_unique<PgCalendarStore>(std::move(pool.value())));
}

}  // namespace uvo::calendar
