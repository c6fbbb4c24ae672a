#pragma once
// The calendar module's own records: feed secrets, each user's reminder choice and time zone, what each
// feed has shown (for SEQUENCE and for lessons that no longer name the user), and the reminders claimed or
// sent. One interface with two engines: <data dir>/calendar.db (SQLite, WAL), safe for several server
// processes sharing the folder, or the PostgreSQL database several nodes share. Every change is one
// transaction either way.
#include <cstdint>
#include <memory>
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

// A store safe for several threads.
class CalendarStore {
 public:
  // Opens (creating) the SQLite database file.
  static Result<std::unique_ptr<CalendarStore>> open(const std::string& file);
  // Opens the store in the PostgreSQL database at `url` (schema migrated first).
  static Result<std::unique_ptr<CalendarStore>> open_postgres(const std::string& url);
  virtual ~CalendarStore() = default;

  // The user's feed, if turned on.
  virtual Result<std::optional<FeedRecord>> feed_of(const std::string& uid) = 0;
  // The feed whose token digest is `digest`, if any.
  virtual Result<std::optional<FeedRecord>> feed_by_digest(const std::string& digest) = 0;
  // Stores the user's feed with a new nonce and token digest (replacing the old one).
  virtual Status put_feed(const std::string& uid, const std::string& nonce, const std::string& digest) = 0;
  // Turns the user's feed off (its address stops answering).
  virtual Status drop_feed(const std::string& uid) = 0;

  // The user's stored choices.
  virtual Result<UserSettings> settings_of(const std::string& uid) = 0;
  // Stores the reminder choice and/or the time zone (nullopt keeps the stored value).
  virtual Status put_settings(const std::string& uid, const std::optional<std::string>& reminder,
                              const std::optional<std::string>& time_zone) = 0;

  // Every lesson the owner's feed has shown.
  virtual Result<std::vector<SeenLesson>> seen_by(const std::string& owner_uid) = 0;
  // Records what the owner's feed shows now: for each lesson, the sequence stays when the fingerprint is
  // unchanged and goes up by one when it changed (new lessons start at 0); `lessons[i].sequence` is set.
  // Lessons in `forget` are removed.
  virtual Status record_seen(const std::string& owner_uid, std::vector<SeenLesson>& lessons,
                             const std::vector<std::string>& forget) = 0;

  // Claims the reminder of one lesson start for one recipient: kClaimed for exactly one caller across
  // threads and processes, unless it was sent or is claimed by someone else; a claim older than
  // `stale_before_us` (its claimer died while sending) may be taken over.
  virtual Result<Claim> claim_reminder(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                                       const std::string& claimer, int64_t now_us, int64_t stale_before_us) = 0;
  // Marks a claimed reminder as sent.
  virtual Status mark_sent(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                           const std::string& claimer) = 0;
  // Gives a claim back (the mail could not be sent; it is tried again later).
  virtual Status release(const std::string& slot_path, const std::string& recipient_uid, int64_t start_s,
                         const std::string& claimer) = 0;
  // How many reminders were sent for a lesson start and recipient (tests and diagnostics).
  virtual Result<int64_t> sent_count(const std::string& slot_path, const std::string& recipient_uid) = 0;

  // Removes everything of a deleted account.
  virtual Status forget_user(const std::string& uid) = 0;
};

}  // namespace uvo::calendar
