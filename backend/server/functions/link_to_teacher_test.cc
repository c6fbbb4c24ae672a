// "linkToTeacher" on the real server: the link and its activity entry, every refusal, and races.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <set>

#include "test_world.h"

namespace uvo::functions::testing {
namespace {

namespace json = boost::json;

// Mixes the process id with a per-process counter so that repeated runs against one server are
// unlikely to reuse an ID. The value is reduced modulo 36^4 = 1,679,616 and written as four
// base-36 digits, lowest first. For example, v = 37 gives "1", "1", "0", "0", so the ID ends in
// "Q1100".
std::string unique_teacher_id() {
  static int n = 0;
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int v = (getpid() * 131 + n++) % (36 * 36 * 36 * 36);
  std::string id = "UVO-TCHR-Q";
  for (int i = 0; i < 4; ++i, v /= 36) id += digits[v % 36];
  return id;
}

// Reads the activity entries that target this account, using the account's own access.
std::vector<json::object> activity_of(const Account& who) {
  return world().client.where(who, "activityLog", "targetStudentUid", json::value(who.uid));
}

TEST(LinkToTeacher, LinksTheStudentAndRecordsTheActivity) {
  World& w = world();
  const std::string id = unique_teacher_id();
  Account teacher = w.client.teacher("Maria Callas", id);
  Account student = w.client.student("Sam Student");
  std::string typed = "  " + id + " \t";
  // Converts through unsigned char because tolower on a negative char is undefined.
  for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  // The typed ID is padded and lower-cased, so success shows that the server normalises it.
  Answer r = w.client.call("linkToTeacher", json::object{{"teacherId", typed}}, &student);
  ASSERT_EQ(r.status, 200) << json::serialize(r.json);
  EXPECT_EQ(r.json.at("result").at("teacherName").as_string(), "Maria Callas");

  auto link = w.client.get(student, "studentTeacherLinks/" + student.uid);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->at("studentUid").as_string(), student.uid);
  EXPECT_EQ(link->at("teacherUid").as_string(), teacher.uid);
  EXPECT_EQ(link->at("studentName").as_string(), "Sam Student");
  EXPECT_EQ(link->at("studentEmail").as_string(), student.email);
  EXPECT_TRUE(link->at("linkedAt").as_object().contains("$timestamp"));
  // The link must also be readable by the teacher it names.
  EXPECT_TRUE(w.client.get(teacher, "studentTeacherLinks/" + student.uid).has_value()) << "the teacher reads the link";

  auto entries = activity_of(student);
  ASSERT_EQ(entries.size(), 1u);
  const auto& e = entries[0];
  EXPECT_EQ(e.at("actionType").as_string(), "STUDENT_LINKED_TO_TEACHER");
  EXPECT_EQ(e.at("actorUid").as_string(), student.uid);
  EXPECT_EQ(e.at("actorName").as_string(), "Sam Student");
  EXPECT_EQ(e.at("targetTeacherUid").as_string(), teacher.uid);
  EXPECT_EQ(e.at("details").at("teacherName").as_string(), "Maria Callas");
  EXPECT_EQ(e.at("details").at("teacherId").as_string(), id);
  EXPECT_TRUE(e.at("timestamp").as_object().contains("$timestamp"));
  // A link entry carries no targetResourceId.
  EXPECT_FALSE(e.contains("targetResourceId"));
}

TEST(LinkToTeacher, RefusalsWriteNothing) {
  World& w = world();
  const std::string id = unique_teacher_id();
  const std::string other_id = unique_teacher_id();
  Account teacher = w.client.teacher("Glenn Gould", id);
  Account other_teacher = w.client.teacher("Clara Schumann", other_id);
  Account linked = w.client.student("Already Linked");
  ASSERT_EQ(w.client.call("linkToTeacher", json::object{{"teacherId", id}}, &linked).status, 200);
  Account fresh = w.client.student("Fresh Student");
  // A student cannot make a teacher entry, so a Teacher ID the student picked links nobody.
  Account self = w.client.student("Self Linker");
  const std::string self_id = unique_teacher_id();
  // The write is refused, so self_id matches no entry and linking with it reports NOT_FOUND.
  EXPECT_THROW(w.client.commit(self, json::array{set_write("teachers/" + self.uid,
                                                           json::object{{"name", "Self"}, {"teacherId", self_id}})}),
               std::runtime_error);
  // This account has no profile document, so its call reaches the profile check inside the
  // transaction.
  Account no_profile = w.client.sign_up("No Profile");

  struct Case {
    const char* what;
    const Account* who;
    json::value teacher_id;
    const char* status;
    std::string message;
  };
  // A null ID gets the same message as a blank one, and a number fails the string check first.
  // other_teacher types a valid ID but is refused for its role. The last three cases are refused
  // only inside the transaction.
  const Case cases[] = {
      {"empty", &fresh, json::value("   "), "INVALID_ARGUMENT", "Please enter your teacher's Teacher ID."},
      {"missing", &fresh, json::value(nullptr), "INVALID_ARGUMENT", "Please enter your teacher's Teacher ID."},
      {"not text", &fresh, json::value(12345), "INVALID_ARGUMENT", "\"teacherId\" must be a string."},
      {"malformed", &fresh, json::value("TCHR-12345"), "INVALID_ARGUMENT",
       "That is not a valid Teacher ID. A Teacher ID looks like UVO-TCHR-XXXXXXX; please check it with your teacher."},
      {"too long", &fresh, json::value("UVO-TCHR-ABCDEFGH"), "INVALID_ARGUMENT",
       "That is not a valid Teacher ID. A Teacher ID looks like UVO-TCHR-XXXXXXX; please check it with your teacher."},
      {"unknown", &fresh, json::value("UVO-TCHR-ZZZZZZZ"), "NOT_FOUND",
       "No teacher was found with the Teacher ID UVO-TCHR-ZZZZZZZ. Please check the ID with your teacher and try "
       "again."},
      {"teacher caller", &other_teacher, json::value(id), "PERMISSION_DENIED", "Only students can link to a teacher."},
      {"a student's own ID", &self, json::value(self_id), "NOT_FOUND",
       "No teacher was found with the Teacher ID " + self_id +
           ". Please check the ID with your teacher and try again."},
      {"same teacher again", &linked, json::value(id), "ALREADY_EXISTS", "You are already linked to this teacher."},
      {"another teacher", &linked, json::value(other_id), "FAILED_PRECONDITION",
       "You are already linked to a teacher. Unlink from your current teacher on your Profile page first."},
      {"no profile", &no_profile, json::value(id), "FAILED_PRECONDITION",
       "Your profile could not be found. Please sign out, sign in again and retry."},
  };
  for (const auto& c : cases) {
    Answer r = w.client.call("linkToTeacher", json::object{{"teacherId", c.teacher_id}}, c.who);
    EXPECT_EQ(error_status(r), c.status) << c.what;
    EXPECT_EQ(error_message(r), c.message) << c.what;
  }
  // `linked` is checked separately below because it already holds a link and one entry.
  for (const Account* who : {&fresh, &self, &other_teacher, &no_profile}) {
    EXPECT_FALSE(w.client.get(*who, "studentTeacherLinks/" + who->uid).has_value()) << who->name;
    EXPECT_TRUE(activity_of(*who).empty()) << who->name;
  }
  auto kept = w.client.get(linked, "studentTeacherLinks/" + linked.uid);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->at("teacherUid").as_string(), teacher.uid);
  EXPECT_EQ(activity_of(linked).size(), 1u);
}

// Deleting the link frees the student to link again. The entry count reaches 2 because each link
// adds one entry and deleting the link removes none.
TEST(LinkToTeacher, RelinksAfterTheLinkWasDeleted) {
  World& w = world();
  const std::string first = unique_teacher_id(), second = unique_teacher_id();
  Account a = w.client.teacher("First Teacher", first);
  Account b = w.client.teacher("Second Teacher", second);
  Account s = w.client.student("Mover");
  ASSERT_EQ(w.client.call("linkToTeacher", json::object{{"teacherId", first}}, &s).status, 200);
  w.client.commit(s, json::array{json::object{{"op", "delete"}, {"path", "studentTeacherLinks/" + s.uid}}});
  Answer r = w.client.call("linkToTeacher", json::object{{"teacherId", second}}, &s);
  ASSERT_EQ(r.status, 200) << json::serialize(r.json);
  EXPECT_EQ(w.client.get(s, "studentTeacherLinks/" + s.uid)->at("teacherUid").as_string(), b.uid);
  EXPECT_EQ(activity_of(s).size(), 2u);
  (void)a;
}

TEST(LinkToTeacher, ConcurrentCalls) {
  World& w = world();
  const std::string id = unique_teacher_id();
  Account teacher = w.client.teacher("Busy Teacher", id);
  Account one = w.client.student("Student One");
  Account two = w.client.student("Student Two");
  Account twice = w.client.student("Double Clicker");
  auto call = [&](const Account* who) {
    // Each call runs on its own thread. `id` and `who` are captured by value, and `w` is captured
    // by reference.
    return std::async(std::launch::async, [&w, who, id] {
      return w.client.call("linkToTeacher", json::object{{"teacherId", id}}, who);
    });
  };
  // Two students at once: both are linked.
  auto f1 = call(&one), f2 = call(&two);
  EXPECT_EQ(f1.get().status, 200);
  EXPECT_EQ(f2.get().status, 200);
  auto students = w.client.where(teacher, "studentTeacherLinks", "teacherUid", json::value(teacher.uid));
  std::set<std::string> uids;
  for (const auto& l : students) uids.insert(std::string(l.at("studentUid").as_string()));
  // Links of two different students to one teacher do not conflict, and both must land.
  EXPECT_EQ(uids, (std::set<std::string>{one.uid, two.uid}));

  // One student twice at once: exactly one link is made and one entry recorded.
  auto g1 = call(&twice), g2 = call(&twice);
  Answer a1 = g1.get(), a2 = g2.get();
  std::multiset<std::string> outcomes{error_status(a1), error_status(a2)};
  // One call succeeds with an empty status and the other sees the committed link. The multiset
  // ignores which call won.
  EXPECT_EQ(outcomes, (std::multiset<std::string>{"", "ALREADY_EXISTS"}));
  EXPECT_EQ(activity_of(twice).size(), 1u);
}

}  // namespace
}  // namespace uvo::functions::testing
