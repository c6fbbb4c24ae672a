#pragma once
// The built-in progress summary: the facts of a student's activity in a time range, written as
// Markdown (headings, lists, emphasis) for the student or for the teacher.
#include <cstdint>
#include <string>
#include <vector>

namespace uvo::functions {

struct SongFact {
  std::string title;
  std::string artist;
};

struct NoteFact {
  std::string title;
  std::string type;  // "general", "lesson" or "homework"
  std::string content;
  std::vector<std::string> labels;
  std::vector<std::string> topics;
  int homework_total = 0;
  int homework_done = 0;
  std::vector<std::string> open_homework;  // texts of homework items not yet done
};

struct LessonFact {
  std::string day;   // "yyyy-MM-dd"
  std::string time;  // "HH:mm"
};

// Everything the summary says, gathered from the student's documents.
struct InsightFacts {
  std::string student_name;
  std::string time_range;     // "week", "2-weeks" or "month"
  std::string perspective;    // "student" or "teacher"
  std::string custom_prompt;  // "" = no focus
  std::vector<SongFact> songs_added, songs_started, songs_mastered;
  std::vector<NoteFact> notes;
  std::vector<LessonFact> lessons_booked, lessons_taken;
  int64_t coins_earned = 0;
  int64_t coins_spent = 0;
};

// Days covered by a time range (7, 14, 30), or 0 for an unknown one.
int range_days(const std::string& time_range);
// "the last week", "the last 2 weeks", "the last month".
std::string range_label(const std::string& time_range);
// The words of a custom prompt used to pick matching notes and songs (lower case, at least four
// letters, common words left out).
std::vector<std::string> focus_keywords(const std::string& prompt);
// True when a note matches one of the keywords (title, content, labels or topics).
bool note_matches(const NoteFact& note, const std::vector<std::string>& keywords);
// The summary in Markdown.
std::string render_insight(const InsightFacts& facts);

}  // namespace uvo::functions
