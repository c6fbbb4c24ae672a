#pragma once
// The calendar module's own records in <data dir>/calendar.db (SQLite, WAL): feed secrets, each user's
// reminder choice and time zone, what each feed has shown (for SEQUENCE and for lessons that no longer name
// the user), and the reminders claimed or sent. Safe for several threads and several server processes
// sharing the folder: every change is one SQLite transaction.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/status.h"

namespace uvo::calendar {

using backend::Result;
using backend::Status;

// A user's feed: the nonce its address is derived from.
struct FeedRecord {
  std::string uid;
  std::string nonce;
};

// A user's choices (absent fields keep their defaults).
struct UserSettings {
  std::optional<std::string> reminder;  // "off", "2h" or "24h"
  std::string time_zone;                // IANA name; "" = unknown
};

// What a feed showed of one lesson last time.
struct SeenLesson {
  std::string slot_path;
  std::string other_uid;    // the other person then ("" when unknown)
  std::string fingerprint;  // what was shown (times, status, summary)
  int64_t sequence = 0;
};

// Outcome of trying to claim a reminder.
enum class Claim { kClaimed, kTaken };

class CalendarStore {
 public:
  // Opens (creating) the database file.
  static Result<std::unique_ptr<CalendarStore>> open(const std::string& file);
  ~CalendarStore();

  // The user's feed, if turned on.
  Result<std::optional<FeedRecord>> feed_of(const std::string& uid);
  // The feed whose token digest is `digest`, if any.
  Result<std::optional<FeedRecord>> feed_by_digest(const std::string& digest);
  // Stores the user's feed with a new nonce and token digest (replacing the old one).
  Status put_feed(const std::string& uid, const std::string& nonce, const std::string& digest);
  // Turns the user's feed off (its address stops answering).
  Status drop_feed(const std::string& uid);

  // The user's stored choices.
  Result<UserSettings> settings_of(const std::string& uid);
  // Stores the reminder choice and/or the time zone (nullopt keeps the stored value).
  Status put_settings(const std::string& uid, const std::optional<std::string>& reminder,
                      const std::optional<std::string>& time_zone);

  // Every lesson the owner's feed has shown.
  Result<std::vector<SeenLesson>> seen_by(const std::string& owner_uid);
  // Records what the owner's feed shows now: for each lesson, the sequence stays when the fingerprint is
  // unchanged and goes up by one when it changed (new lessons start at 0); `lessons[i].sequence` is set.
  // Lessons in `forget` are removed.
  Status record_seen(const std::string& owner_uid, std::vector<SeenLesson>& lessons,
                     const std::vector<std::string>& forget);

  // Claims the reminder of one lesson start for one recipient: kClaimed for exactly one caller across
  // threads and processes, unless it was sent or is claimed by someone else; a claim older than
  // `stale_before_us` (its claimer died while sending) may be taken over.
  Result<Claim> claim_reminder(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                               const std::string& claimer, int64_t now_us, int64_t stale_before_us);
  // Marks a claimed reminder as sent.
  Status mark_sent(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                   const std::string& claimer);
  // Gives a claim back (the mail could not be sent; it is tried again later).
  Status release(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                 const std::string& claimer);
  // How many reminders were sent for a lesson start and recipient (tests and diagnostics).
  Result<int64_t> sent_count(const std::string& slot_path, const std::string& recipient_uid);

  // Removes everything of a deleted account.
  Status forget_user(const std::string& uid);

 private:
  explicit CalendarStore(sqlite3* db) : db_(db) {}
  Status exec(const char* sql);
  std::mutex mu_;
  sqlite3* db_;
};

}  // namespace uvo::calendar
