// The calendar feed on the real server: what a teacher's and a student's feed show across the booking
// statuses, read with Python's icalendar and with libical; SEQUENCE, reset, turning off, unlinking, privacy.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "calendar_test_server.h"

namespace uvo::calendar::testing {
namespace {

namespace json = boost::json;

// One event as Python reported it; the defaults stand for absence, e.g. sequence -1 when a UID was
// never printed.
struct Shown {
  std::string status;
  int sequence = -1;
  int64_t start = 0, end = 0;
  std::string summary;
};

// Members are built in declaration order, so the folder exists before the server starts on it and
// the server's URL is known before the Api is made.
struct World {
  TempDir dir;
  ServerProcess server{dir.path, {}};
  Api api{server.url()};
};

// One server for the whole test binary, started on first use and destroyed at exit in reverse
// member order, so the folder is removed after the server. Tests share it, which is why each signs
// up its own users; the counter in the emails keeps them apart.
World& world() {
  static World w;
  return w;
}

// The events of a feed by UID, as Debian's Python icalendar reads them (the feed must parse without error).
std::map<std::string, Shown> read_with_python(const std::string& text) {
  // The feed goes to a file that a script reads; the script asserts the calendar header, a UTC
  // DTSTART and the required properties of each VEVENT, then prints one tab-separated line per
  // event. A failed assertion gives a nonzero exit, fails the test and leaves the map empty.
  TempDir dir;
  const std::string file = dir.path + "/feed.ics";
  std::ofstream(file, std::ios::binary) << text;
  const std::string script =
      "import sys, icalendar\n"
      "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
      "assert cal.name == 'VCALENDAR' and str(cal['VERSION']) == '2.0' and 'PRODID' in cal\n"
      "for ev in cal.walk('VEVENT'):\n"
      "  s, e = ev.decoded('DTSTART'), ev.decoded('DTEND')\n"
      "  assert s.tzinfo is not None and s.utcoffset().total_seconds() == 0\n"
      "  for key in ('UID', 'DTSTAMP', 'LAST-MODIFIED', 'SEQUENCE', 'STATUS', 'SUMMARY'): assert key in ev, key\n"
      "  print('\\t'.join([str(ev['UID']), str(ev['STATUS']), str(ev['SEQUENCE']), str(int(s.timestamp())),\n"
      "                   str(int(e.timestamp())), str(ev['SUMMARY'])]))\n";
  std::ofstream(dir.path + "/read.py") << script;
  // stderr is folded into the output so a Python traceback shows up in the failure message.
  FILE* p = popen(("/usr/bin/python3 " + dir.path + "/read.py " + file + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  EXPECT_EQ(rc, 0) << out << "\n" << text;
  std::map<std::string, Shown> events;
  size_t at = 0;
  // Splits the output into lines, the last possibly without a newline, and each line at tabs; a
  // line without exactly six fields is skipped, and a repeated UID keeps its last line.
  while (rc == 0 && at < out.size()) {
    size_t nl = out.find('\n', at);
    std::string line = out.substr(at, nl - at);
    at = nl == std::string::npos ? out.size() : nl + 1;
    std::vector<std::string> f;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      f.push_back(line.substr(from, tab - from));
    f.push_back(line.substr(from));
    if (f.size() != 6) continue;
    events[f[0]] = Shown{f[1], std::stoi(f[2]), std::stoll(f[3]), std::stoll(f[4]), f[5]};
  }
  return events;
}

// Fetches a feed; checks the answer and that libical reads it the same way as Python does.
std::map<std::string, Shown> fetch(const std::string& url) {
  // The two parsers must agree: libical must report no errors and the same number of VEVENTs, and
  // for each UID the same start instant and STATUS as Python.
  auto r = http("GET", url);
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "text/calendar; charset=utf-8");
  auto events = read_with_python(r.body);
  icalcomponent* cal = icalparser_parse_string(r.body.c_str());
  EXPECT_NE(cal, nullptr);
  // When libical cannot parse at all, the Python result is still returned after the failed
  // expectation.
  if (!cal) return events;
  EXPECT_EQ(icalcomponent_count_errors(cal), 0) << r.body;
  EXPECT_EQ(icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT), static_cast<int>(events.size()));
  for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
       ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    // operator[] inserts a default Shown for a UID Python did not print, so its -1 and 0 fail the
    // comparisons below.
    const Shown& py = events[icalcomponent_get_uid(ev)];
    EXPECT_EQ(icaltime_as_timet(icalcomponent_get_dtstart(ev)), py.start);
    EXPECT_EQ(std::string(icalproperty_status_to_string(icalcomponent_get_status(ev))), py.status);
  }
  icalcomponent_free(cal);
  return events;
}

// Event UIDs are the slot id with "@uvo-studio" appended.
std::string uid_of(const std::string& slot_id) { return slot_id + "@uvo-studio"; }

// One slot per booking status, with expected instants at the day's UTC midnight plus the
// wall-clock hours. Three slots must stay out of the teacher's feed: freeSlot is "available",
// longAgoCancelled carries an updatedAt 40 days back so slot_write adds no transform, and
// studentCancelledUnseen names no student and was never shown.
TEST(CalendarFeed, TeacherAndStudentSeeTheirLessonsWithTheRightStatus) {
  World& w = world();
  User teacher = w.api.user("Tess Teacher", "teacher");
  User sam = w.api.user("Sam Student", "student");
  User ria = w.api.user("Ria Student", "student");
  w.api.link(sam, teacher);
  w.api.link(ria, teacher);
  const int64_t day = utc_midnight_in(3);
  const int64_t old = now_s() - 40 * 86400;
  // Put into note fields the feed must not carry; the loop at the end searches both bodies for it.
  const std::string secret = "PRIVATE-NOTE-7731";
  json::array writes{
      slot_write(teacher, "freeSlot", day, "08:00", "09:00", {}),
      slot_write(teacher, "pendingSam", day, "09:00", "10:00",
                 {{"isBooked", true},
                  {"bookingStatus", "pending_teacher_approval"},
                  {"bookedByStudentUid", sam.uid},
                  {"studentBookingNotes", secret}}),
      slot_write(teacher, "confirmedSam", day, "10:00", "10:45",
                 {{"isBooked", true},
                  {"bookingStatus", "confirmed"},
                  {"bookedByStudentUid", sam.uid},
                  {"studentBookingNotes", secret}}),
      slot_write(teacher, "cancelRequestRia", day, "11:00", "12:00",
                 {{"isBooked", true},
                  {"bookingStatus", "pending_student_cancellation"},
                  {"bookedByStudentUid", ria.uid},
                  {"cancellationRequestByStudentNote", secret}}),
      slot_write(teacher, "teacherCancelledSam", day, "12:00", "13:00",
                 {{"bookingStatus", "cancelled_by_teacher"},
                  {"bookedByStudentUid", sam.uid},
                  {"cancellationByTeacherNote", secret}}),
      slot_write(teacher, "declinedRia", day, "13:00", "14:00",
                 {{"isBooked", true},
                  {"bookingStatus", "request_declined"},
                  {"bookedByStudentUid", ria.uid},
                  {"cancellationByTeacherNote", secret}}),
      slot_write(teacher, "longAgoCancelled", day, "14:00", "15:00",
                 {{"bookingStatus", "cancelled_by_teacher"}, {"bookedByStudentUid", sam.uid}, {"updatedAt", ts(old)}}),
      slot_write(teacher, "studentCancelledUnseen", day, "15:00", "16:00", {{"bookingStatus", "cancelled_by_student"}}),
  };
  w.api.commit(teacher, std::move(writes));

  // Each user gets a distinct address under /v1/calendar/feed/ on this server.
  const std::string teacher_url = w.api.enable_feed(teacher);
  const std::string sam_url = w.api.enable_feed(sam);
  EXPECT_EQ(teacher_url.rfind(w.server.url() + "/v1/calendar/feed/", 0), 0u) << teacher_url;
  EXPECT_NE(teacher_url, sam_url);

  auto t = fetch(teacher_url);
  struct Expect {
    const char* slot;
    const char* status;
    const char* summary;
    int64_t start;
    int64_t end;
  };
  // Every event has sequence 0 on its first fetch; the 10:00 to 10:45 slot checks that a written
  // end time is used rather than an hour.
  const Expect teacher_expected[] = {
      {"pendingSam", "TENTATIVE", "Lesson request from Sam Student", day + 9 * 3600, day + 10 * 3600},
      {"confirmedSam", "CONFIRMED", "Lesson with Sam Student", day + 10 * 3600, day + 10 * 3600 + 45 * 60},
      {"cancelRequestRia", "TENTATIVE", "Lesson with Ria Student (cancellation requested)", day + 11 * 3600,
       day + 12 * 3600},
      {"teacherCancelledSam", "CANCELLED", "Lesson with Sam Student (cancelled)", day + 12 * 3600, day + 13 * 3600},
      {"declinedRia", "CANCELLED", "Lesson request from Ria Student (declined)", day + 13 * 3600, day + 14 * 3600},
  };
  EXPECT_EQ(t.size(), std::size(teacher_expected)) << "no free slot, no cancellation older than 30 days";
  for (const auto& e : teacher_expected) {
    ASSERT_TRUE(t.count(uid_of(e.slot))) << e.slot;
    const Shown& s = t[uid_of(e.slot)];
    EXPECT_EQ(s.status, e.status) << e.slot;
    EXPECT_EQ(s.summary, e.summary) << e.slot;
    EXPECT_EQ(s.start, e.start) << e.slot;
    EXPECT_EQ(s.end, e.end) << e.slot;
    EXPECT_EQ(s.sequence, 0) << e.slot;
  }

  auto s = fetch(sam_url);
  // Sam sees only slots naming him: Ria's two and the unnamed cancellation are absent, and the
  // teacher's name takes the student's place in each summary.
  const Expect sam_expected[] = {
      {"pendingSam", "TENTATIVE", "Lesson request with Tess Teacher", day + 9 * 3600, day + 10 * 3600},
      {"confirmedSam", "CONFIRMED", "Lesson with Tess Teacher", day + 10 * 3600, day + 10 * 3600 + 45 * 60},
      {"teacherCancelledSam", "CANCELLED", "Lesson with Tess Teacher (cancelled)", day + 12 * 3600, day + 13 * 3600},
  };
  EXPECT_EQ(s.size(), std::size(sam_expected)) << "only Sam's own lessons";
  for (const auto& e : sam_expected) {
    ASSERT_TRUE(s.count(uid_of(e.slot))) << e.slot;
    EXPECT_EQ(s[uid_of(e.slot)].status, e.status) << e.slot;
    EXPECT_EQ(s[uid_of(e.slot)].summary, e.summary) << e.slot;
  }

  // Nothing private: no notes, no addresses.
  for (const auto& url : {teacher_url, sam_url}) {
    std::string body = http("GET", url).body;
    for (const auto& hidden : {secret, sam.email, ria.email, teacher.email}) {
      EXPECT_EQ(body.find(hidden), std::string::npos) << hidden << " leaked into " << body;
    }
  }
}

// Each feed keeps its own seen record, so both are fetched before every change. The cancellation
// clears bookedByStudentUid, and the lesson stays visible only because both feeds showed it
// before.
TEST(CalendarFeed, ChangesRaiseTheSequenceAndCancellationsStayVisible) {
  World& w = world();
  User teacher = w.api.user("Vera Teacher", "teacher");
  User sam = w.api.user("Sam Mover", "student");
  w.api.link(sam, teacher);
  const int64_t day = utc_midnight_in(5);
  w.api.commit(teacher, json::array{slot_write(
                            teacher, "movingLesson", day, "10:00", "11:00",
                            {{"isBooked", true}, {"bookingStatus", "confirmed"}, {"bookedByStudentUid", sam.uid}})});
  const std::string teacher_url = w.api.enable_feed(teacher);
  const std::string sam_url = w.api.enable_feed(sam);
  // A third fetch in a row shows that refetching an unchanged lesson does not count as a change.
  EXPECT_EQ(fetch(teacher_url)[uid_of("movingLesson")].sequence, 0);
  EXPECT_EQ(fetch(sam_url)[uid_of("movingLesson")].sequence, 0);
  EXPECT_EQ(fetch(teacher_url)[uid_of("movingLesson")].sequence, 0) << "an unchanged lesson keeps its sequence";

  // Moved to 16:00.
  w.api.commit(teacher,
               json::array{json::object{{"op", "update"},
                                        {"path", "teacherAvailability/" + teacher.uid + "/slots/movingLesson"},
                                        {"fields", json::object{{"startTime", "16:00"}, {"endTime", "17:00"}}}}});
  // The "update" op changes only the listed fields, so the date and booking stay; new times raise
  // the sequence to 1 in both feeds.
  auto moved = fetch(teacher_url)[uid_of("movingLesson")];
  EXPECT_EQ(moved.sequence, 1);
  EXPECT_EQ(moved.start, day + 16 * 3600);
  EXPECT_EQ(fetch(sam_url)[uid_of("movingLesson")].sequence, 1);

  // The student's cancellation, confirmed by the teacher, clears the student from the slot; both feeds
  // still show the lesson, cancelled, with the same UID.
  w.api.commit(teacher, json::array{json::object{{"op", "update"},
                                                 {"path", "teacherAvailability/" + teacher.uid + "/slots/movingLesson"},
                                                 {"fields", json::object{{"bookingStatus", "cancelled_by_student"},
                                                                         {"isBooked", false},
                                                                         {"bookedByStudentUid", nullptr}}}}});
  // The teacher's feed still names Sam although the slot no longer does, since the student comes
  // from the seen record.
  for (const auto& [url, summary] : {std::pair{teacher_url, std::string("Lesson with Sam Mover (cancelled)")},
                                     std::pair{sam_url, std::string("Lesson with Vera Teacher (cancelled)")}}) {
    auto e = fetch(url)[uid_of("movingLesson")];
    EXPECT_EQ(e.status, "CANCELLED");
    EXPECT_EQ(e.sequence, 2);
    EXPECT_EQ(e.summary, summary);
  }
}

// The address survives a second enable, changes on resetFeed and stops working when the feed is
// turned off; each retired address answers 404 at once. The last loop tries a short name, a path
// with "..", 43 letters plus ".ics", and a real address with the character before ".ics" replaced
// by B.
TEST(CalendarFeed, ResetAndTurningOffRetireTheAddress) {
  World& w = world();
  User teacher = w.api.user("Rex Teacher", "teacher");
  const std::string first = w.api.enable_feed(teacher);
  EXPECT_EQ(http("GET", first).status, 200);
  EXPECT_EQ(w.api.enable_feed(teacher), first) << "turning on again keeps the address";
  auto [status, answer] = w.api.call("updateCalendarSettings", json::object{{"resetFeed", true}}, &teacher);
  ASSERT_EQ(status, 200) << json::serialize(answer);
  const std::string second(answer.at("result").at("feedUrl").as_string());
  EXPECT_NE(second, first);
  EXPECT_EQ(http("GET", first).status, 404);
  EXPECT_EQ(http("GET", second).status, 200);
  auto got = w.api.call("getCalendarSettings", json::object{}, &teacher);
  EXPECT_EQ(got.second.at("result").at("feedUrl").as_string(), second);
  EXPECT_EQ(got.second.at("result").at("reminder").as_string(), "off")
      << "teachers are not reminded unless they choose";

  w.api.call("updateCalendarSettings", json::object{{"feedEnabled", false}}, &teacher);
  EXPECT_EQ(http("GET", second).status, 404);
  got = w.api.call("getCalendarSettings", json::object{}, &teacher);
  EXPECT_FALSE(got.second.at("result").at("feedEnabled").as_bool());
  EXPECT_TRUE(got.second.at("result").at("feedUrl").is_null());
  EXPECT_NE(w.api.enable_feed(teacher), second) << "a feed turned on again gets a new address";

  for (const std::string& bad : std::vector<std::string>{"x", "../../../etc/passwd", std::string(43, 'A') + ".ics",
                                                         second.substr(0, second.size() - 5) + "B.ics"}) {
    EXPECT_EQ(http("GET", w.server.url() + "/v1/calendar/feed/" + bad).status, 404) << bad;
  }
}

// A new student starts with reminder "24h" and the feed off. The cases run in order on one
// account, so the later "off" reminder is what the final read sees, and the unknown zone leaves
// timeZone null. A missing or malformed token gives 401, an unknown function name 404.
TEST(CalendarFeed, SettingsCallsAreCheckedAndKeptPerUser) {
  World& w = world();
  User sam = w.api.user("Sam Settings", "student");
  auto got = w.api.call("getCalendarSettings", json::object{}, &sam);
  ASSERT_EQ(got.first, 200);
  EXPECT_EQ(got.second.at("result").at("reminder").as_string(), "24h")
      << "students are reminded a day ahead by default";
  EXPECT_FALSE(got.second.at("result").at("feedEnabled").as_bool());

  struct Case {
    const char* what;
    json::value data;
    long status;
  } cases[] = {
      {"a bad reminder choice", json::object{{"reminder", "3h"}}, 400},
      {"an unknown setting", json::object{{"notes", "x"}}, 400},
      {"a wrong type", json::object{{"feedEnabled", "yes"}}, 400},
      {"data that is no object", json::value("on"), 400},
      {"a reset of a feed that is off", json::object{{"resetFeed", true}}, 412},
      {"the reminder off", json::object{{"reminder", "off"}}, 200},
      {"an unknown time zone is ignored", json::object{{"timeZone", "Mars/Olympus"}}, 200},
  };
  for (const auto& c : cases) EXPECT_EQ(w.api.call("updateCalendarSettings", c.data, &sam).first, c.status) << c.what;
  got = w.api.call("getCalendarSettings", json::object{}, &sam);
  EXPECT_EQ(got.second.at("result").at("reminder").as_string(), "off");
  EXPECT_TRUE(got.second.at("result").at("timeZone").is_null());
  EXPECT_EQ(w.api.call("getCalendarSettings", json::object{}, nullptr).first, 401);
  User nobody;
  nobody.token = "not-a-token";
  EXPECT_EQ(w.api.call("getCalendarSettings", json::object{}, &nobody).first, 401);
  EXPECT_EQ(w.api.call("getCalendarSettingsX", json::object{}, &sam).first, 404);
}

TEST(CalendarFeed, UnlinkingRemovesTheOtherSidesLessons) {
  World& w = world();
  User teacher = w.api.user("Uma Teacher", "teacher");
  User sam = w.api.user("Sam Leaver", "student");
  User kim = w.api.user("Kim Stayer", "student");
  w.api.link(sam, teacher);
  w.api.link(kim, teacher);
  const int64_t day = utc_midnight_in(4);
  w.api.commit(teacher,
               json::array{
                   slot_write(teacher, "samLesson", day, "10:00", "11:00",
                              {{"isBooked", true}, {"bookingStatus", "confirmed"}, {"bookedByStudentUid", sam.uid}}),
                   slot_write(teacher, "kimLesson", day, "11:00", "12:00",
                              {{"isBooked", true}, {"bookingStatus", "confirmed"}, {"bookedByStudentUid", kim.uid}}),
               });
  const std::string teacher_url = w.api.enable_feed(teacher);
  const std::string sam_url = w.api.enable_feed(sam);
  EXPECT_EQ(fetch(teacher_url).size(), 2u);
  EXPECT_EQ(fetch(sam_url).size(), 1u);

  // The student deletes their own link, with their own token.
  w.api.commit(sam, json::array{json::object{{"op", "delete"}, {"path", "studentTeacherLinks/" + sam.uid}}});
  // The teacher's feed drops Sam's lesson because each student's link is checked, and Sam's feed
  // is empty because he no longer has a teacher whose slots are read.
  auto t = fetch(teacher_url);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_TRUE(t.count(uid_of("kimLesson")));
  EXPECT_TRUE(fetch(sam_url).empty()) << "the student no longer reads the teacher's lessons";
}

// The student's feed places the lesson in the teacher's zone. Each pair gives the first second of
// a day on which Vienna moves to summer time and the instant of 10:00 there: 1806220800 -
// 1806188400 = 32400, nine hours after local midnight rather than ten.
TEST(CalendarFeed, TheTeachersTimeZoneGivesTheRightInstantAcrossSummerTime) {
  World& w = world();
  User teacher = w.api.user("Zoe Teacher", "teacher");
  User sam = w.api.user("Sam Zone", "student");
  w.api.link(sam, teacher);
  ASSERT_EQ(w.api.call("updateCalendarSettings", json::object{{"timeZone", "Europe/Vienna"}}, &teacher).first, 200);
  // The days Vienna moves to summer time: {local midnight, 10:00 local}; 10:00 local is 08:00Z, while a clock
  // running evenly from midnight would say 09:00Z. The next one to come is used.
  const std::pair<int64_t, int64_t> days[] = {
      {1806188400, 1806220800},  // 2027-03-28
      {1837638000, 1837670400},  // 2028-03-26
      {1869087600, 1869120000},  // 2029-03-25
      {1901142000, 1901174400},  // 2030-03-31
      {1932591600, 1932624000},  // 2031-03-30
      {1964041200, 1964073600},  // 2032-03-28
      {1995490800, 1995523200},  // 2033-03-27
      {2026940400, 2026972800},  // 2034-03-26
      {2058390000, 2058422400},  // 2035-03-25
  };
  int64_t midnight = 0, expected = 0;
  // The table rises, so the first entry after now is the next such day; if none is left the test
  // stops.
  for (const auto& [m, e] : days) {
    if (m > now_s()) {
      midnight = m;
      expected = e;
      break;
    }
  }
  ASSERT_GT(midnight, 0) << "extend the table of days";
  // The slot's date is that local midnight instant, not a UTC midnight.
  w.api.commit(teacher, json::array{slot_write(
                            teacher, "springLesson", midnight, "10:00", "11:00",
                            {{"isBooked", true}, {"bookingStatus", "confirmed"}, {"bookedByStudentUid", sam.uid}})});
  auto e = fetch(w.api.enable_feed(sam))[uid_of("springLesson")];
  EXPECT_EQ(e.start, expected);
  EXPECT_EQ(e.end, expected + 3600);
}

// Deleting the account through /v1/auth/delete must also retire its feed address.
TEST(CalendarFeed, ADeletedAccountsAddressAnswersNothing) {
  World& w = world();
  User sam = w.api.user("Sam Gone", "student");
  const std::string url = w.api.enable_feed(sam);
  ASSERT_EQ(http("GET", url).status, 200);
  ASSERT_EQ(http("POST", w.server.url() + "/v1/auth/delete", "{}", sam.token).status, 200);
  EXPECT_EQ(http("GET", url).status, 404);
}

}  // namespace
}  // namespace uvo::calendar::testing
