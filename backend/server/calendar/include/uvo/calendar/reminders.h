#pragma once
// E-mail reminders of confirmed lessons: the student's (by default 24 hours before) and, when the teacher
// chooses, the teacher's. Each reminder of one lesson start and one recipient is claimed in the calendar
// store before it is mailed, so it goes out once across restarts and several server processes; a lesson
// moved to another time is reminded of again for its new time, and a lesson no longer confirmed is not.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "uvo/backend/database.h"
#include "uvo/calendar/calendar_store.h"

namespace uvo::calendar {

// The reminder choices and their lead times: "off", "2h", "24h".
bool valid_reminder_choice(const std::string& choice);
// The lead time of a choice in seconds (nullopt for "off" or an unknown choice).
std::optional<int64_t> reminder_lead_s(const std::string& choice);
// The choice a user has without choosing: "24h" for students, "off" for teachers.
std::string default_reminder(const std::string& role);

// How the sender reaches the world; every function must be thread-safe.
struct ReminderHooks {
  std::function<int64_t()> now_s;                                 // the current time (controllable in tests)
  std::function<std::string(const std::string& uid)> address_of;  // the account's e-mail ("" = none, disabled)
  std::function<backend::Status(const std::string& to, const std::string& subject, const std::string& body)> send;
  std::function<void(const std::string&)> log;
};

class ReminderSender {
 public:
  ReminderSender(backend::Database& db, CalendarStore& store, ReminderHooks hooks);
  ~ReminderSender();
  ReminderSender(const ReminderSender&) = delete;
  ReminderSender& operator=(const ReminderSender&) = delete;

  // Sends every reminder that is due now and not yet sent; returns how many were sent.
  backend::Result<int> run_once();
  // Runs run_once every `interval_ms` on a thread of its own until destroyed.
  void start(int64_t interval_ms);

 private:
  bool remind(const std::string& slot_path, const std::string& recipient, const std::string& other_name,
              int64_t start_s, const std::string& tz);

  backend::Database& db_;
  CalendarStore& store_;
  ReminderHooks hooks_;
  std::string claimer_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace uvo::calendar
