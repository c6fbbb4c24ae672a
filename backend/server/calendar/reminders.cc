/*
 * Sends e-mail lesson reminders from a background thread. start() launches a loop that calls
 * run_once every interval until the destructor sets stopping_. Each pass walks every teacher's
 * confirmed and booked slots near the current time, works out each lesson's start in the teacher's
 * zone (or the student's), and decides, per student and teacher, whether that recipient's lead
 * time has been reached. remind() then claims the reminder in the shared CalendarStore, sends the
 * mail, and marks the claim sent, or releases it when sending fails. The claimer id mixes the
 * process id with random bytes so that processes sharing one store tell their claims apart.
 */
#include "uvo/calendar/reminders.h"

#include <sodium.h>
#include <unistd.h>

#include <chrono>

#include "uvo/calendar/feed_lessons.h"
#include "uvo/calendar/lesson_time.h"

namespace uvo::calendar {
namespace {

using backend::Filter;
using backend::FilterOp;
using backend::Map;
using backend::Query;
using backend::Timestamp;

// Seconds in a day; it sets the width of the slot window each pass queries.
constexpr int64_t kDay = 86400;
// A claim whose process died before it could mark the mail sent is taken over after this long.
constexpr int64_t kStaleClaimUs = 10LL * 60 * 1000000;

// A missing field, or one that is not a string, reads as empty.
std::string text(const Map& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end()) return {};
  const auto* s = std::get_if<std::string>(&it->second.v);
  return s ? *s : std::string();
}

// Only a field that is present and holds the boolean true counts; anything else is false.
bool is_true(const Map& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end()) return false;
  const auto* b = std::get_if<bool>(&it->second.v);
  return b && *b;
}

// Real time, not hooks_.now_s, so claim ages keep moving even when the test clock in a file stands
// still.
int64_t wall_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool valid_reminder_choice(const std::string& c) { return c == "off" || c == "2h" || c == "24h"; }

// "off" and any unrecognised choice give no lead, so no reminder is sent.
std::optional<int64_t> reminder_lead_s(const std::string& c) {
  if (c == "2h") return 2 * 3600;
  if (c == "24h") return 24 * 3600;
  return std::nullopt;
}

// Students get 24-hour reminders unless they choose otherwise; every other role defaults to none.
std::string default_reminder(const std::string& role) { return role == "student" ? "24h" : "off"; }

ReminderSender::ReminderSender(backend::Database& db, CalendarStore& store, ReminderHooks hooks)
    : db_(db), store_(store), hooks_(std::move(hooks)) {
  // 8 random bytes become 16 hex digits; the buffer holds 17 for the terminating nul.
  unsigned char r[8];
  randombytes_buf(r, sizeof r);
  char hex[17];
  sodium_bin2hex(hex, sizeof hex, r, sizeof r);
  claimer_ = std::to_string(::getpid()) + "-" + hex;
}

// stopping_ is set under the mutex before the notify, so the wait's predicate cannot miss it. The
// join then waits for any pass still running.
ReminderSender::~ReminderSender() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Call this at most once: assigning to thread_ while it is still joinable terminates the program.
void ReminderSender::start(int64_t interval_ms) {
  thread_ = std::thread([this, interval_ms] {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      // The lock is dropped during a pass so that the destructor can set stopping_ without waiting
      // for the pass to end.
      lock.unlock();
      auto sent = run_once();
      if (!sent.ok() && hooks_.log) hooks_.log("reminders: a pass failed: " + sent.status().message);
      lock.lock();
      // The first pass runs at once; after that, each pass follows the previous one by
      // interval_ms, unless stopping_ ends the wait early.
      cv_.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return stopping_; });
    }
  });
}

// Returns how many mails went out in this pass. A failed query ends the pass with its error, and
// that error is logged by the loop in start().
backend::Result<int> ReminderSender::run_once() {
  const int64_t now = hooks_.now_s();
  Query teachers;
  teachers.collection = "users";
  teachers.filters.push_back(Filter{{"role"}, FilterOp::kEq, "teacher"});
  auto found = db_.run_query(teachers);
  if (!found.ok()) return found.status();
  int sent = 0;
  for (const auto& profile : found.value()) {
    // The teacher's uid is whatever follows the first '/' of the profile path, e.g. "users/abc"
    // gives "abc".
    const std::string teacher = profile.path.substr(profile.path.find('/') + 1);
    Query lessons;
    lessons.collection = "teacherAvailability/" + teacher + "/slots";
    // Days whose lessons can be due now: reminders come at most a day ahead, and a stored midnight may lie
    // up to 14 hours from UTC midnight.
    lessons.filters.push_back(Filter{{"date"}, FilterOp::kGe, Timestamp{now - 2 * kDay, 0}});
    lessons.filters.push_back(Filter{{"date"}, FilterOp::kLe, Timestamp{now + 2 * kDay, 0}});
    auto slots = db_.run_query(lessons);
    if (!slots.ok()) return slots.status();
    std::string teacher_zone;
    bool zone_read = false;
    for (const auto& slot : slots.value()) {
      // Only slots that are both confirmed and booked qualify; pending or cancelled ones are
      // skipped.
      if (text(slot.fields, "bookingStatus") != "confirmed" || !is_true(slot.fields, "isBooked")) continue;
      const std::string student = text(slot.fields, "bookedByStudentUid");
      // Reminders follow the link: a student who left the teacher hears no more of the teacher's lessons.
      if (student.empty() || linked_teacher_of(db_, student) != teacher) continue;
      // The teacher's settings are read at most once per teacher, and only when a slot qualifies;
      // a failed read counts as no zone.
      if (!zone_read) {
        auto s = store_.settings_of(teacher);
        teacher_zone = s.ok() ? s->time_zone : std::string();
        zone_read = true;
      }
      auto student_settings = store_.settings_of(student);
      std::string student_zone = student_settings.ok() ? student_settings->time_zone : std::string();
      int64_t start = 0, end = 0;
      // A lesson is timed in the teacher's zone, or in the student's when the teacher has none;
      // slots whose times cannot be read are skipped.
      if (!slot_times(slot.fields, teacher_zone.empty() ? student_zone : teacher_zone, &start, &end)) continue;
      // Lessons that have already started are never reminded.
      if (start <= now) continue;
      struct Recipient {
        std::string uid, role, zone;
      };
      for (const Recipient& r :
           {Recipient{student, "student", student_zone}, Recipient{teacher, "teacher", teacher_zone}}) {
        // The student's settings come from the read above; the teacher's are read again here for
        // each slot.
        auto settings = r.uid == student ? student_settings : store_.settings_of(r.uid);
        std::string choice = settings.ok() && settings->reminder ? *settings->reminder : default_reminder(r.role);
        auto lead = reminder_lead_s(choice);
        // Due once now reaches start - lead. For a lesson at start with lead 24 * 3600, the
        // reminder is due from start - 86400 until start.
        if (!lead || now < start - *lead) continue;
        std::string other = r.role == "student" ? teacher_name(db_, teacher) : student_name(db_, student);
        // The mail shows the time in the recipient's zone, or in the teacher's when the recipient
        // has none.
        if (remind(slot.path, r.uid, other, start, r.zone.empty() ? teacher_zone : r.zone)) ++sent;
      }
    }
  }
  return sent;
}

bool ReminderSender::remind(const std::string& slot_path, const std::string& recipient, const std::string& other_name,
                            int64_t start_s, const std::string& tz) {
  const std::string to = hooks_.address_of(recipient);
  // A recipient with no address gets nothing, and no claim is left behind.
  if (to.empty()) return false;
  const int64_t now_us = wall_us();
  // A claim older than ten minutes by real time may be taken over.
  auto claim = store_.claim_reminder(slot_path, recipient, start_s, claimer_, now_us, now_us - kStaleClaimUs);
  // A store error or a claim held elsewhere means this process sends nothing; the holder is
  // responsible for the mail.
  if (!claim.ok() || claim.value() != Claim::kClaimed) return false;
  const std::string when = format_for_people(start_s, tz);
  const std::string subject = "Lesson reminder: " + when;
  const std::string body = "Hello,\n\nThis is a reminder of your lesson with " + other_name + " on " + when +
                           ".\n\nYou can change or turn off lesson reminders on the Settings screen of Uvo Studio.\n\n"
                           "Uvo Studio\n";
  backend::Status st = hooks_.send(to, subject, body);
  // Releasing the claim lets a later pass, in any process, claim and try again.
  if (!st.ok()) {
    (void)store_.release(slot_path, recipient, start_s, claimer_);
    if (hooks_.log) hooks_.log("reminders: a reminder could not be sent and will be tried again: " + st.message);
    return false;
  }
  // The mail has already gone out, so the call still returns true even when recording it fails.
  if (auto marked = store_.mark_sent(slot_path, recipient, start_s, claimer_); !marked.ok() && hooks_.log) {
    hooks_.log("reminders: a sent reminder could not be recorded: " + marked.message);
  }
  return true;
}

}  // namespace uvo::calendar
