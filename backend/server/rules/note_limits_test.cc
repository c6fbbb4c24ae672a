/*
 * Tests the note field limits and the per-caller create limit from tables of cases, naming each
 * failing case. Lengths are counted in UTF-16 units, so the cases mix one-, two- and four-byte
 * UTF-8 text. The edit test shows that fields left unchanged are not checked again.
 */
#include <gtest/gtest.h>

#include <string>

#include "uvo/rules/access_rules.h"

namespace uvo::rules {
namespace {

using namespace uvo::backend;

// Only "text" is read by the homework limit; the id and completed fields are carried but never
// checked.
Value item(const std::string& text) {
  return Value(Map{{"id", Value("1")}, {"text", Value(text)}, {"completed", Value(false)}});
}

Document note(Map fields) { return Document{"users/s1/notes/n1", std::move(fields), 1, 1}; }

TEST(NoteLimits, FieldsOfANewNote) {
  const std::string fifty(50, 'a');
  std::string fifty_e;  // 50 × "é": 100 bytes, 50 characters
  for (int i = 0; i < 50; ++i) fifty_e += "\xC3\xA9";
  std::string clefs;  // 25 × U+1D11E: two UTF-16 units each, 50 in all
  for (int i = 0; i < 25; ++i) clefs += "\xF0\x9D\x84\x9E";
  struct Case {
    const char* name;
    Map fields;
    bool ok;
  };
  // Topics count each part plus one separator between parts: 249 + 250 + 1 = 500 passes, and 250 +
  // 250 + 1 = 501 fails. An empty array counts 0 and passes. Twenty-six four-byte characters count
  // 52 units, which is over 50.
  const Case cases[] = {
      {"title of 50", {{"title", Value(fifty)}}, true},
      {"title of 51", {{"title", Value(fifty + "a")}}, false},
      {"title of 50 two-byte characters", {{"title", Value(fifty_e)}}, true},
      {"title of 25 surrogate pairs", {{"title", Value(clefs)}}, true},
      {"title of 26 surrogate pairs", {{"title", Value(clefs + "\xF0\x9D\x84\x9E")}}, false},
      {"empty title", {{"title", Value("")}}, false},
      {"no title", {{"content", Value("x")}}, false},
      {"title not text", {{"title", Value(int64_t{5})}}, false},
      {"content of 2000", {{"title", Value("t")}, {"content", Value(std::string(2000, 'c'))}}, true},
      {"content of 2001", {{"title", Value("t")}, {"content", Value(std::string(2001, 'c'))}}, false},
      {"empty content", {{"title", Value("t")}, {"content", Value("")}}, true},
      {"topics typed in 500",
       {{"title", Value("t")},
        {"topicsCovered", Value(Array{Value(std::string(249, 'x')), Value(std::string(250, 'y'))})}},
       true},
      {"topics typed in 501",
       {{"title", Value("t")},
        {"topicsCovered", Value(Array{Value(std::string(250, 'x')), Value(std::string(250, 'y'))})}},
       false},
      {"topics not text", {{"title", Value("t")}, {"topicsCovered", Value(Array{Value(int64_t{1})})}}, false},
      {"no topics", {{"title", Value("t")}, {"topicsCovered", Value(Array{})}}, true},
      {"homework items of 1 and 50",
       {{"title", Value("t")}, {"homeworkItems", Value(Array{item("a"), item(fifty)})}},
       true},
      {"homework item of 51", {{"title", Value("t")}, {"homeworkItems", Value(Array{item(fifty + "b")})}}, false},
      {"empty homework item", {{"title", Value("t")}, {"homeworkItems", Value(Array{item("")})}}, false},
      {"homework item without text",
       {{"title", Value("t")}, {"homeworkItems", Value(Array{Value(Map{{"id", Value("1")}})})}},
       false},
  };
  // A null `before` makes each case a create, so the title is always checked and every present
  // field counts as changed.
  for (const auto& c : cases) EXPECT_EQ(note_within_limits(nullptr, note(c.fields)), c.ok) << c.name;
}

TEST(NoteLimits, AnEditChecksOnlyWhatItChanges) {
  // A note stored before the limits (a 60-character title) can still be starred or archived.
  Document old = note({{"title", Value(std::string(60, 'a'))}, {"isStarred", Value(false)}});
  Document starred = note({{"title", Value(std::string(60, 'a'))}, {"isStarred", Value(true)}});
  EXPECT_TRUE(note_within_limits(&old, starred));
  // The title differs from the stored one, so it is checked again, and 61 is over 50.
  Document retitled = note({{"title", Value(std::string(61, 'a'))}, {"isStarred", Value(false)}});
  EXPECT_FALSE(note_within_limits(&old, retitled));
  // Dropping the title counts as a change, and a missing title fails the 1-50 check.
  Document emptied = note({{"isStarred", Value(false)}});
  EXPECT_FALSE(note_within_limits(&old, emptied));
}

TEST(CreateLimit, OnlyTheStudentsOwnNoteAdditionsAreCapped) {
  Caller student;
  student.signed_in = true;
  student.uid = "s1";
  Caller teacher;
  teacher.signed_in = true;
  teacher.uid = "t1";
  Caller anonymous;
  struct Case {
    const Caller* caller;
    const char* collection;
    int64_t limit;
  };
  // The 1000 cap on s1's notes applies only when s1 adds; any other caller gets 0 there. Songs
  // carry the collection-wide 1000 for every caller. Malformed paths, such as an empty uid segment
  // or a bare "notes", get no limit.
  const Case cases[] = {
      {&student, "users/s1/notes", 1000},   {&teacher, "users/s1/notes", 0},    {&anonymous, "users/s1/notes", 0},
      {&student, "users/s2/notes", 0},      {&student, "users/s1/songs", 1000}, {&teacher, "users/s1/songs", 1000},
      {&student, "users/s1/noteLabels", 0}, {&student, "users//notes", 0},      {&student, "notes", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(create_limit(*c.caller, c.collection), c.limit) << c.collection << " " << c.caller->uid;
}

}  // namespace
}  // namespace uvo::rules
