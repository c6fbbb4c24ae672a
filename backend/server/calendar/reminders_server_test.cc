// E-mail reminders on the real server with a controllable clock: sent once at the right time, re-timed when
// a lesson moves, never for a cancelled lesson, not again after a restart or from a second server process
// sharing the data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "calendar_test_server.h"

namespace uvo::calendar::testing {
namespace {

namespace json = boost::json;

// Seconds in an hour, used to move the test clock around a lesson's start.
constexpr int64_t kHour = 3600;

// Owns one data folder that every server process started from it shares, along with its clock
// file.
struct Deployment {
  TempDir dir;
  std::string clock() const { return dir.path + "/clock"; }
  std::vector<std::pair<std::string, std::string>> env() const {
    // A 100 ms interval makes the sender run many passes within each settle().
    return {{"UVO_CALENDAR_CLOCK_FILE", clock()}, {"UVO_REMINDER_INTERVAL_MS", "100"}};
  }
  std::unique_ptr<ServerProcess> start() const { return std::make_unique<ServerProcess>(dir.path, env()); }
};

// Gives the senders several passes.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); }

// Waits until `count` mails reached `to` (or gives up after 20 s); returns what arrived.
size_t wait_for_mails(const Deployment& d, const std::string& to, size_t count) {
  // Polls every 100 ms for up to 200 rounds, i.e. 20 s, until count mails have arrived.
  for (int i = 0; i < 200 && mails_to(d.dir.path, to).size() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Waits a little longer so that an extra, unwanted mail would show up in the count returned.
  settle();
  return mails_to(d.dir.path, to).size();
}

json::object confirmed_for(const User& student) {
  return json::object{{"isBooked", true}, {"bookingStatus", "confirmed"}, {"bookedByStudentUid", student.uid}};
}

TEST(Reminders, SentOnceAtTheRightTimeAndAgainOnlyForAMovedLesson) {
  Deployment d;
  // The lesson day used throughout; start is 10:00 on it, which the test takes as day + 10 h.
  const int64_t day = utc_midnight_in(4);
  const int64_t start = day + 10 * kHour;
  // With the clock 25 h before the lesson, neither the student's default 24 h lead nor the
  // teacher's chosen 2 h lead is reached yet.
  set_clock(d.clock(), start - 25 * kHour);
  auto server = d.start();
  Api api(server->url());
  User teacher = api.user("Theo Reminder", "teacher");
  User sam = api.user("Sam Reminded", "student");
  api.link(sam, teacher);
  ASSERT_EQ(api.call("updateCalendarSettings", json::object{{"reminder", "2h"}}, &teacher).first, 200);
  api.commit(teacher, json::array{slot_write(teacher, "lesson", day, "10:00", "11:00", confirmed_for(sam))});

  settle();
  // At start - 25 h, now is still below start - 24 h, so nothing is due.
  EXPECT_EQ(mails_to(d.dir.path, sam.email).size(), 0u) << "25 hours ahead is too early";

  // At start - 23 h the student's 24 h reminder is due, but the teacher's 2 h one is not.
  set_clock(d.clock(), start - 23 * kHour);
  ASSERT_EQ(wait_for_mails(d, sam.email, 1), 1u);
  const std::string mail = mails_to(d.dir.path, sam.email)[0];
  EXPECT_NE(mail.find("Subject: Lesson reminder: "), std::string::npos) << mail;
  EXPECT_NE(mail.find("Theo Reminder"), std::string::npos) << mail;
  EXPECT_EQ(mails_to(d.dir.path, teacher.email).size(), 0u) << "the teacher chose 2 hours";

  // A restart sends nothing again.
  server.reset();
  // The restarted process gets a new claimer id, but the reminder's row is already marked sent in
  // the shared data, so its claim is refused.
  server = d.start();
  settle();
  EXPECT_EQ(mails_to(d.dir.path, sam.email).size(), 1u);

  // At start - 1 h the teacher's 2 h reminder becomes due; the student's was sent already.
  set_clock(d.clock(), start - 1 * kHour);
  EXPECT_EQ(wait_for_mails(d, teacher.email, 1), 1u) << "the teacher's own reminder, 2 hours ahead";
  EXPECT_EQ(mails_to(d.dir.path, sam.email).size(), 1u);

  // Moved to 16:00: reminded again for the new time, 24 hours before it.
  Api again(server->url());
  // Moving the slot changes its start time, and claims are keyed by start time, so the new time
  // counts as a new reminder.
  again.commit(teacher,
               json::array{json::object{{"op", "update"},
                                        {"path", "teacherAvailability/" + teacher.uid + "/slots/lesson"},
                                        {"fields", json::object{{"startTime", "16:00"}, {"endTime", "17:00"}}}}});
  const int64_t moved = day + 16 * kHour;
  // The moved start is day + 16 h. At 25 h before it the student's 24 h lead is not reached yet.
  set_clock(d.clock(), moved - 25 * kHour);
  settle();
  EXPECT_EQ(mails_to(d.dir.path, sam.email).size(), 1u);
  set_clock(d.clock(), moved - 20 * kHour);
  // At moved - 20 h the student's second reminder is due.
  EXPECT_EQ(wait_for_mails(d, sam.email, 2), 2u);
  // After the lesson began nothing more is sent.
  set_clock(d.clock(), moved + kHour);
  settle();
  EXPECT_EQ(mails_to(d.dir.path, sam.email).size(), 2u);
  // The clock jumped from moved - 20 h straight past the start, so the teacher's 2 h window for
  // the moved lesson was never reached while the lesson still lay ahead.
  EXPECT_EQ(mails_to(d.dir.path, teacher.email).size(), 1u);
}

TEST(Reminders, NothingForCancelledRequestedOrOptedOutLessons) {
  Deployment d;
  const int64_t day = utc_midnight_in(4);
  // At day - 30 h no 24 h reminder for the lessons at 10:00–14:00 is due yet, which leaves time to
  // cancel and unlink first.
  set_clock(d.clock(), day - 30 * kHour);
  auto server = d.start();
  Api api(server->url());
  User teacher = api.user("Nia Teacher", "teacher");
  User cancelled = api.user("Cal Cancelled", "student");
  User pending = api.user("Pia Pending", "student");
  User quiet = api.user("Quinn Quiet", "student");
  User leaver = api.user("Lee Leaver", "student");
  for (const User* s : {&cancelled, &pending, &quiet, &leaver}) api.link(*s, teacher);
  // This student turns reminders off, overriding the student default of 24 h.
  ASSERT_EQ(api.call("updateCalendarSettings", json::object{{"reminder", "off"}}, &quiet).first, 200);
  api.commit(
      teacher,
      json::array{
          slot_write(teacher, "cancelled", day, "10:00", "11:00", confirmed_for(cancelled)),
          slot_write(
              teacher, "pending", day, "11:00", "12:00",
              {{"isBooked", true}, {"bookingStatus", "pending_teacher_approval"}, {"bookedByStudentUid", pending.uid}}),
          slot_write(teacher, "quiet", day, "12:00", "13:00", confirmed_for(quiet)),
          slot_write(teacher, "leaver", day, "13:00", "14:00", confirmed_for(leaver)),
      });
  // Before the reminders are due: one lesson is cancelled, one student leaves the teacher.
  api.commit(teacher, json::array{json::object{
                          {"op", "update"},
                          {"path", "teacherAvailability/" + teacher.uid + "/slots/cancelled"},
                          {"fields", json::object{{"bookingStatus", "cancelled_by_teacher"}, {"isBooked", false}}}}});
  // Deleting the link means linked_teacher_of no longer names this teacher, so the leaver's lesson
  // is skipped.
  api.commit(leaver, json::array{json::object{{"op", "delete"}, {"path", "studentTeacherLinks/" + leaver.uid}}});
  // At day + 9 h every lesson of the day is inside a 24 h lead and still ahead, so only the
  // conditions above can hold its mail back.
  set_clock(d.clock(), day + 9 * kHour);
  settle();
  // Two settles give the senders more passes before the absence of mail is checked.
  settle();
  for (const User* s : {&cancelled, &pending, &quiet, &leaver}) {
    EXPECT_EQ(mails_to(d.dir.path, s->email).size(), 0u) << s->name;
  }
}

// Two processes share one data folder and one clock, so both senders see every reminder as due at
// the same time, and the claims in the store must let only one of them send each mail.
TEST(Reminders, TwoServerProcessesSharingTheDataSendEachReminderOnce) {
  Deployment d;
  const int64_t day = utc_midnight_in(4);
  set_clock(d.clock(), day - 30 * kHour);
  auto first = d.start();
  auto second = d.start();
  Api api(first->url());
  User teacher = api.user("Duo Teacher", "teacher");
  User sam = api.user("Sam Twice", "student");
  api.link(sam, teacher);
  // Both sides use a 24 h lead, so each lesson produces one mail to the student and one to the
  // teacher.
  ASSERT_EQ(api.call("updateCalendarSettings", json::object{{"reminder", "24h"}}, &teacher).first, 200);
  json::array writes;
  const int lessons = 12;
  for (int i = 0; i < lessons; ++i) {
    char start[6], end[6];
    // Starts run from 08:00 to 19:00; a 6-byte buffer fits "19:00" and its nul.
    std::snprintf(start, sizeof start, "%02d:00", 8 + i);
    std::snprintf(end, sizeof end, "%02d:30", 8 + i);
    writes.push_back(slot_write(teacher, "lesson" + std::to_string(i), day, start, end, confirmed_for(sam)));
  }
  api.commit(teacher, std::move(writes));
  // At day + 7 h every lesson, the first being at 08:00, is still ahead and within 24 h, so all 24
  // mails are due at once.
  set_clock(d.clock(), day + 7 * kHour);
  EXPECT_EQ(wait_for_mails(d, sam.email, lessons), static_cast<size_t>(lessons));
  EXPECT_EQ(wait_for_mails(d, teacher.email, lessons), static_cast<size_t>(lessons));
  settle();
  // After another settle the counts must still be exactly 12 each, so neither process sent a
  // duplicate.
  EXPECT_EQ(mails_to(d.dir.path, sam.email).size(), static_cast<size_t>(lessons));
  EXPECT_EQ(mails_to(d.dir.path, teacher.email).size(), static_cast<size_t>(lessons));
}

}  // namespace
}  // namespace uvo::calendar::testing
