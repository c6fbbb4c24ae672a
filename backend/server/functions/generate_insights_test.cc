// "generateStudentInsights" on the real server: the summary of real documents for the student and the
// linked teacher, private notes kept private, the history entry, refusals, and the model endpoint.
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_world.h"

namespace uvo::functions::testing {
namespace {

namespace json = boost::json;

// Seconds in a day, for the `timestamp_ago` offsets below.
constexpr int64_t kDay = 86400;

struct Studio {
  Account teacher;
  Account student;
};

// A linked teacher and student with songs, notes, lessons and coins old and new.
Studio make_studio(const std::string& tag) {
  World& w = world();
  // The teacher id mixes the process id with a counter that cycles through 10 values. For example,
  // pid 12345 and counter 0 give "UVO-TCHR-I3450", which is at most 14 characters, so `substr(0,
  // 16)` keeps it whole.
  static int n = 0;
  std::string id = "UVO-TCHR-I" + std::to_string((getpid() % 1000) * 10 + n++ % 10);
  Studio s{w.client.teacher("Teacher " + tag, id.substr(0, 16)), w.client.student("Student " + tag)};
  const std::string sid = s.student.uid, tid = s.teacher.uid;
  // A failed setup throws, because gtest ASSERT macros can only be used in functions that return
  // void.
  if (w.client.call("linkToTeacher", json::object{{"teacherId", id.substr(0, 16)}}, &s.student).status != 200) {
    throw std::runtime_error("link failed");
  }
  const std::string songs = "users/" + sid + "/songs/", notes = "users/" + sid + "/notes/";
  // In the student's data, "new" is added and started this week. "mastered" was created 40 days
  // ago, so it counts only as mastered. The 40-day-old song and note fall outside the week range.
  // "technique" has one of two homework items done, and "diary" is private.
  w.client.commit(
      s.student,
      json::array{
          set_write(songs + "new",
                    json::object{{"title", "Yesterday"}, {"artist", "The Beatles"}, {"status", "Learning"}},
                    {"createdAt", "updatedAt"}),
          set_write(songs + "mastered",
                    json::object{{"title", "Clair de Lune"},
                                 {"artist", "Debussy"},
                                 {"status", "Mastered"},
                                 {"createdAt", timestamp_ago(40 * kDay)}},
                    {"updatedAt"}),
          set_write(songs + "old", json::object{{"title", "Forgotten Tune"},
                                                {"artist", ""},
                                                {"status", "To Learn"},
                                                {"createdAt", timestamp_ago(40 * kDay)},
                                                {"updatedAt", timestamp_ago(40 * kDay)}}),
          set_write(
              notes + "technique",
              json::object{{"title", "Technique drills"},
                           {"type", "lesson"},
                           {"content", "Slow scales with a metronome"},
                           {"labels", json::array{"Technique"}},
                           {"topicsCovered", json::array{"scales"}},
                           {"homeworkItems",
                            json::array{json::object{{"id", "1"}, {"text", "C major scale"}, {"completed", true}},
                                        json::object{{"id", "2"}, {"text", "Arpeggios in G"}, {"completed", false}}}},
                           {"isPrivate", false},
                           {"isArchived", false},
                           {"authorUid", sid},
                           {"studentUid", sid}},
              {"createdAt", "updatedAt"}),
          set_write(notes + "diary",
                    json::object{{"title", "My secret diary"},
                                 {"type", "general"},
                                 {"content", "stage fright"},
                                 {"isPrivate", true},
                                 {"isArchived", false},
                                 {"authorUid", sid},
                                 {"studentUid", sid}},
                    {"createdAt", "updatedAt"}),
          set_write(notes + "old", json::object{{"title", "Last season"},
                                                {"type", "general"},
                                                {"content", "technique long ago"},
                                                {"isPrivate", false},
                                                {"isArchived", false},
                                                {"authorUid", sid},
                                                {"studentUid", sid},
                                                {"createdAt", timestamp_ago(40 * kDay)},
                                                {"updatedAt", timestamp_ago(40 * kDay)}}),
      });
  const std::string slots = "teacherAvailability/" + tid + "/slots/";
  // The teacher writes a private note into the student's notes. The slots give one lesson taken
  // two days ago and one pending booking three days ahead.
  w.client.commit(s.teacher, json::array{
                                 set_write(notes + "plan",
                                           json::object{{"title", "Teacher's private plan"},
                                                        {"type", "general"},
                                                        {"content", "try jazz next"},
                                                        {"isPrivate", true},
                                                        {"isArchived", false},
                                                        {"authorUid", tid},
                                                        {"studentUid", sid}},
                                           {"createdAt", "updatedAt"}),
                                 set_write(slots + "taken",
                                           json::object{{"teacherUid", tid},
                                                        {"date", timestamp_ago(2 * kDay)},
                                                        {"startTime", "17:00"},
                                                        {"endTime", "18:00"},
                                                        {"isBooked", true},
                                                        {"bookingStatus", "confirmed"},
                                                        {"bookedByStudentUid", sid}},
                                           {"createdAt", "updatedAt"}),
                                 set_write(slots + "booked",
                                           json::object{{"teacherUid", tid},
                                                        {"date", timestamp_ago(-3 * kDay)},
                                                        {"startTime", "18:30"},
                                                        {"endTime", "19:30"},
                                                        {"isBooked", true},
                                                        {"bookingStatus", "pending_teacher_approval"},
                                                        {"bookedByStudentUid", sid}},
                                           {"createdAt", "updatedAt"}),
                             });
  // An "addSong" and a "masterSong" award give 10 + 100 = 110 coins earned, as the summary checks.
  for (auto [event, subject] : {std::pair{"addSong", "Yesterday"}, std::pair{"masterSong", "Clair de Lune"}}) {
    if (w.client.call("earnCoins", json::object{{"event", event}, {"subject", subject}}, &s.student).status != 200) {
      throw std::runtime_error("earn failed");
    }
  }
  return s;
}

Answer insights(const Account& who, const std::string& sid, const char* range, const char* perspective,
                const char* prompt) {
  return world().client.call(
      "generateStudentInsights",
      json::object{{"studentId", sid}, {"timeRange", range}, {"perspective", perspective}, {"customPrompt", prompt}},
      &who);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GenerateStudentInsights, SummarisesRealActivityForEachReader) {
  World& w = world();
  // With the model failing, the answer is the built-in rendered text, which the exact phrases
  // below depend on.
  w.model_works = false;  // the built-in text (the model fails and is skipped)
  Studio st = make_studio("Summary");
  struct Case {
    const Account* caller;
    const char* range;
    const char* perspective;
    const char* prompt;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {&st.student,
       "week",
       "student",
       "Focus on technique",
       {"## Progress summary for Student Summary", "Here is what you have been working on over the last week.",
        "- Songs added: **1**", "- Songs started: **1**", "- Songs mastered: **1**",
        "- Notes written or updated: **1**", "- Homework items completed: **1** of **2**",
        "- Lessons booked: **1**, lessons taken: **1**", "- Uvo Coins earned: **110**", "\"Clair de Lune\" by Debussy",
        "- Arpeggios in G", "### Focus: Focus on technique",
        "- Note **Technique drills**: Slow scales with a metronome", "- Lesson taken on", "at 17:00",
        "- Lesson booked for", "at 18:30"},
       // Stored where the teacher reads it too: neither side's private note.
       {"Teacher's private plan", "My secret diary", "stage fright", "Forgotten Tune", "Last season"}},
      {&st.teacher,
       "month",
       "teacher",
       "",
       {"Here is what Student Summary has been working on over the last month.", "- Notes written or updated: **1**",
        "Review the open homework items with Student Summary"},
       {"My secret diary", "Teacher's private plan", "try jazz next", "### Focus"}},
  };
  // Each successful call appends one history entry, so the expected count grows with every case.
  size_t history = 0;
  for (const auto& c : cases) {
    Answer r = insights(*c.caller, st.student.uid, c.range, c.perspective, c.prompt);
    ASSERT_EQ(r.status, 200) << json::serialize(r.json);
    std::string text(r.json.at("result").at("insight").as_string());
    for (const auto& p : c.present) EXPECT_TRUE(has(text, p)) << c.perspective << ": " << p << "\n" << text;
    for (const auto& p : c.absent) EXPECT_FALSE(has(text, p)) << c.perspective << ": " << p << "\n" << text;

    // The history is read as the student, and the last entry must match the text just returned.
    auto profile = *w.client.get(st.student, "users/" + st.student.uid);
    const auto& entries = profile.at("insightsHistory").as_array();
    ASSERT_EQ(entries.size(), ++history);
    const auto& e = entries.back().as_object();
    EXPECT_EQ(e.at("insight").as_string(), text);
    EXPECT_EQ(e.at("perspective").as_string(), c.perspective);
    EXPECT_EQ(e.at("timeRange").as_string(), c.range);
    EXPECT_EQ(e.at("customPrompt").as_string(), c.prompt);
    EXPECT_FALSE(e.at("id").as_string().empty());
    EXPECT_TRUE(e.at("generatedAt").as_object().contains("$timestamp"));
  }
}

// Each refusal either fails validation or fails access. The stranger is an unlinked teacher and
// the classmate is another student. The profile-less account passes the self-access check and is
// then refused as NOT_FOUND. No refusal may write any history.
TEST(GenerateStudentInsights, RefusalsWriteNothing) {
  World& w = world();
  Studio st = make_studio("Refusals");
  Account stranger = w.client.teacher("Stranger Teacher", "UVO-TCHR-S" + std::to_string(getpid() % 100000));
  Account classmate = w.client.student("Class Mate");
  Account no_profile = w.client.sign_up("Profile Less");
  const std::string sid = st.student.uid;
  const std::string denied = "You can only generate insights for yourself or for a student linked to you.";
  struct Case {
    const Account* who;
    json::object data;
    const char* status;
    std::string message;
  };
  const Case cases[] = {
      {&stranger,
       {{"studentId", sid}, {"timeRange", "week"}, {"perspective", "teacher"}, {"customPrompt", ""}},
       "PERMISSION_DENIED",
       denied},
      {&classmate,
       {{"studentId", sid}, {"timeRange", "week"}, {"perspective", "student"}, {"customPrompt", ""}},
       "PERMISSION_DENIED",
       denied},
      {&st.student,
       {{"studentId", sid}, {"timeRange", "year"}, {"perspective", "student"}, {"customPrompt", ""}},
       "INVALID_ARGUMENT",
       "The time range must be \"week\", \"2-weeks\" or \"month\"."},
      {&st.student,
       {{"studentId", sid}, {"timeRange", "week"}, {"perspective", "parent"}, {"customPrompt", ""}},
       "INVALID_ARGUMENT",
       "The perspective must be \"student\" or \"teacher\"."},
      {&st.student,
       {{"studentId", 5}, {"timeRange", "week"}, {"perspective", "student"}},
       "INVALID_ARGUMENT",
       "\"studentId\" must be a string."},
      {&st.student,
       {{"studentId", sid}, {"timeRange", "week"}, {"perspective", "student"}, {"customPrompt", 1}},
       "INVALID_ARGUMENT",
       "\"customPrompt\" must be a string."},
      {&st.student,
       {{"timeRange", "week"}, {"perspective", "student"}},
       "INVALID_ARGUMENT",
       "Please choose the student to summarise."},
      {&no_profile,
       {{"studentId", no_profile.uid}, {"timeRange", "week"}, {"perspective", "student"}},
       "NOT_FOUND",
       "This student's profile could not be found."},
  };
  for (const auto& c : cases) {
    Answer r = w.client.call("generateStudentInsights", c.data, c.who);
    EXPECT_EQ(error_status(r), c.status) << json::serialize(c.data);
    EXPECT_EQ(error_message(r), c.message) << json::serialize(c.data);
  }
  // None of the refusals appended to the student's history.
  EXPECT_FALSE(w.client.get(st.student, "users/" + sid)->contains("insightsHistory"));
  // The NOT_FOUND case must not create the missing profile.
  EXPECT_FALSE(w.client.get(no_profile, "users/" + no_profile.uid).has_value());
}

TEST(GenerateStudentInsights, ModelEndpointPhrasesTheFactsWithTheKeyKeptSecret) {
  World& w = world();
  Studio st = make_studio("Model");
  w.model_works = true;
  Answer phrased = insights(st.student, st.student.uid, "2-weeks", "student", "technique");
  // The flag is reset before any ASSERT, so later calls in the shared world see the failing model
  // again.
  w.model_works = false;
  ASSERT_EQ(phrased.status, 200) << json::serialize(phrased.json);
  EXPECT_EQ(phrased.json.at("result").at("insight").as_string(), "## Phrased by the model\n\n- **Well done!**");
  auto requests = w.model.requests();
  ASSERT_FALSE(requests.empty());
  // The last recorded request is the model call: a POST to the chat completions path with a Bearer
  // key header and the configured model name.
  const FakeRequest& last = requests.back();
  EXPECT_EQ(last.method, "POST");
  EXPECT_EQ(last.target, "/v1/chat/completions");
  EXPECT_EQ(last.authorization, std::string("Bearer ") + kModelKey);
  auto body = json::parse(last.body);
  EXPECT_EQ(body.at("model").as_string(), kModelName);
  // The last message carries the rendered facts, including the focus line built from the custom
  // prompt.
  std::string facts(body.at("messages").as_array().back().at("content").as_string());
  EXPECT_TRUE(has(facts, "- Songs added: **1**")) << facts;
  EXPECT_TRUE(has(facts, "### Focus: technique")) << facts;

  // A failing model leaves the built-in text in place.
  Answer fallback = insights(st.student, st.student.uid, "2-weeks", "student", "");
  ASSERT_EQ(fallback.status, 200);
  EXPECT_TRUE(
      has(std::string(fallback.json.at("result").at("insight").as_string()), "## Progress summary for Student Model"));
  // The key was sent in a header, yet it must not appear anywhere in the server log.
  EXPECT_FALSE(has(w.backend.log_text(), kModelKey)) << "the key never reaches the log";
  // Both the phrased call and the fallback call appended entries, giving two in the history.
  EXPECT_EQ(w.client.get(st.student, "users/" + st.student.uid)->at("insightsHistory").as_array().size(), 2u);
}

}  // namespace
}  // namespace uvo::functions::testing
