/*
 * Tests the progress summary by rendering a fixed set of facts and looking for expected pieces of
 * Markdown text. `sample` builds one student's two weeks of activity for a chosen perspective and
 * custom prompt, and every test searches the rendered text with `has`. The tests therefore pin
 * exact wording but not the order of lines. They cover a period with every kind of activity, the
 * wording for each perspective, focus-prompt matching of notes and songs, an empty period, and the
 * keyword and range helpers.
 */
#include "insight_text.h"

#include <gtest/gtest.h>

namespace uvo::functions {
namespace {

// Counts traced by the first test: homework totals are 2 + 1 = 3 items, with 1 + 1 = 2 done, shown
// as "2 of 3". Only the Scales note has an open item. "Blackbird" has an empty artist, so its line
// gets no "by" part.
InsightFacts sample(const std::string& perspective, const std::string& prompt) {
  InsightFacts f;
  f.student_name = "Ada Lovelace";
  f.time_range = "2-weeks";
  f.perspective = perspective;
  f.custom_prompt = prompt;
  f.songs_added = {{"Yesterday", "The Beatles"}, {"Blackbird", ""}};
  f.songs_started = {{"Yesterday", "The Beatles"}};
  f.songs_mastered = {{"Clair de Lune", "Debussy"}};
  // Aggregate order is title, type, content, labels, topics, homework_total, homework_done and
  // open_homework.
  NoteFact technique{"Scales",
                     "lesson",
                     "Work on finger technique at 80 bpm",
                     {"Technique"},
                     {"scales"},
                     2,
                     1,
                     {"C major two octaves"}};
  NoteFact theory{"Chords", "homework", "Learn the circle of fifths", {"Homework"}, {}, 1, 1, {}};
  f.notes = {technique, theory};
  f.lessons_taken = {{"2026-12-10", "17:00"}};
  f.lessons_booked = {{"2026-12-20", "18:30"}};
  f.coins_earned = 147;
  f.coins_spent = 100;
  return f;
}

// Substring test: find returns npos when `part` is absent.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(InsightText, SummarisesEveryKindOfActivity) {
  std::string t = render_insight(sample("student", ""));
  const char* expected[] = {
      "## Progress summary for Ada Lovelace",
      "over the last 2 weeks",
      "### Highlights",
      "- Songs added: **2**",
      "- Songs started: **1**",
      "- Songs mastered: **1**",
      "- Notes written or updated: **2**",
      "- Homework items completed: **2** of **3**",
      "- Lessons booked: **1**, lessons taken: **1**",
      "- Uvo Coins earned: **147**, spent: **100**",
      "- **Mastered:** \"Clair de Lune\" by Debussy",
      "- **Added:** \"Yesterday\" by The Beatles, \"Blackbird\"",
      "- **Scales** (lesson): topics scales; homework 1 of 2 done",
      "- C major two octaves",
      "- Lesson taken on 2026-12-10 at 17:00",
      "- Lesson booked for 2026-12-20 at 18:30",
  };
  for (const char* part : expected) EXPECT_TRUE(has(t, part)) << part << "\n---\n" << t;
  // An empty custom prompt must leave the Focus section out entirely.
  EXPECT_FALSE(has(t, "### Focus"));
}

// Each perspective must use its own wording and must not use the other's next-step line. The
// teacher's next-step line also names the student.
TEST(InsightText, AddressesTheReaderThePerspectiveNames) {
  struct Case {
    const char* perspective;
    const char* present;
    const char* absent;
  };
  const Case cases[] = {
      {"student", "Here is what you have been working on", "Review the open homework items with"},
      {"teacher", "Here is what Ada Lovelace has been working on", "Finish the open homework items before your next"},
  };
  for (const auto& c : cases) {
    std::string t = render_insight(sample(c.perspective, ""));
    EXPECT_TRUE(has(t, c.present)) << c.perspective;
    EXPECT_FALSE(has(t, c.absent)) << c.perspective;
  }
  EXPECT_TRUE(has(render_insight(sample("teacher", "")), "Review the open homework items with Ada Lovelace"));
}

// "Focus on technique" reaches the Scales note through its content or its "Technique" label,
// regardless of case. "Beatles songs" picks a song by its artist and picks no note. "singing
// posture" matches nothing, so the placeholder line is written.
TEST(InsightText, CustomPromptPicksMatchingNotesAndSongs) {
  struct Case {
    const char* prompt;
    std::vector<const char*> picked;
    std::vector<const char*> left_out;
  };
  const Case cases[] = {
      {"Focus on technique", {"- Note **Scales**: Work on finger technique"}, {"- Note **Chords**"}},
      {"what about the circle of fifths?", {"- Note **Chords**: Learn the circle of fifths"}, {"- Note **Scales**"}},
      {"Beatles songs", {"- Song \"Yesterday\" by The Beatles"}, {"- Note **"}},
      {"singing posture", {"_Nothing in this period matched this focus yet._"}, {"- Note **", "- Song "}},
  };
  for (const auto& c : cases) {
    std::string t = render_insight(sample("student", c.prompt));
    EXPECT_TRUE(has(t, std::string("### Focus: ") + c.prompt)) << c.prompt;
    for (const char* p : c.picked) EXPECT_TRUE(has(t, p)) << c.prompt << ": " << p << "\n" << t;
    // The left-out checks look only between "### Focus" and "### Next steps", because the same
    // notes also appear in other sections. If "### Next steps" is missing, substr with npos keeps
    // the rest of the text.
    std::string focus = t.substr(t.find("### Focus"));
    focus = focus.substr(0, focus.find("### Next steps"));
    for (const char* p : c.left_out) EXPECT_FALSE(has(focus, p)) << c.prompt << ": " << p;
  }
}

// A default InsightFacts has every list empty and both coin counts at zero. The newline after
// "**0**" shows that the line ends there, so a zero spend is not written.
TEST(InsightText, QuietPeriodSaysSo) {
  InsightFacts f;
  f.student_name = "Ben";
  f.time_range = "week";
  f.perspective = "teacher";
  std::string t = render_insight(f);
  for (const char* part : {"_No song activity in this period._", "_No notes in this period._",
                           "_No lessons booked or taken in this period._", "Ben was quiet in this period",
                           "over the last week", "- Uvo Coins earned: **0**\n"}) {
    EXPECT_TRUE(has(t, part)) << part;
  }
}

// The first prompt keeps only "practice" and "consistency". The second shows lower-casing,
// splitting at punctuation and dropping a repeated word while keeping first-seen order. "on it"
// has no word of four letters, so the result is empty.
TEST(InsightText, FocusKeywordsAndRanges) {
  EXPECT_EQ(focus_keywords("Focus on practice consistency. Any suggestions for improvement?"),
            (std::vector<std::string>{"practice", "consistency"}));
  EXPECT_EQ(focus_keywords("TECHNIQUE, technique and Rhythm"), (std::vector<std::string>{"technique", "rhythm"}));
  EXPECT_TRUE(focus_keywords("on it").empty());
  const std::tuple<const char*, int, const char*> ranges[] = {{"week", 7, "the last week"},
                                                              {"2-weeks", 14, "the last 2 weeks"},
                                                              {"month", 30, "the last month"},
                                                              {"year", 0, ""}};
  for (const auto& [range, days, label] : ranges) {
    EXPECT_EQ(range_days(range), days) << range;
    // An unknown range like "year" checks only its 0 days, not its label.
    if (days) {
      EXPECT_EQ(range_label(range), label);
    }
  }
}

}  // namespace
}  // namespace uvo::functions
