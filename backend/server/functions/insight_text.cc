/*
 * Turns gathered facts about a student's songs, notes, homework, lessons and coins into a Markdown
 * progress summary, and supplies the time-range and focus helpers it relies on. render_insight
 * writes its sections in a fixed order: highlights, songs, notes and homework, lessons, an
 * optional focus section, and next steps. Each section is worded either for the student or for a
 * teacher. The focus section splits the free-text prompt into keywords with focus_keywords. It
 * then lists the notes and songs whose text contains one of them, as a case-insensitive substring.
 */
#include "insight_text.h"

#include <cctype>
#include <set>

#include "request_args.h"

namespace uvo::functions {
namespace {

// The text is lowered, so keywords must already be lower case, as focus_keywords gives them. The
// match is on substrings: "bach" also matches inside "bacharach".
bool contains_any(const std::string& text, const std::vector<std::string>& keywords) {
  std::string low = lower(text);
  for (const auto& k : keywords) {
    if (low.find(k) != std::string::npos) return true;
  }
  return false;
}

std::string song_line(const SongFact& s) {
  // Quotes the title, and adds " by <artist>" only when an artist is known.
  return "\"" + s.title + "\"" + (s.artist.empty() ? std::string() : " by " + s.artist);
}

std::string bold(int64_t n) { return "**" + std::to_string(n) + "**"; }

// plural(1, "song", "songs") gives "**1** song"; plural(3, ...) gives "**3** songs".
std::string plural(int64_t n, const std::string& one, const std::string& many) {
  return bold(n) + " " + (n == 1 ? one : many);
}

// Line breaks become spaces so the text fits on one bullet line. A 200-byte note is cut to its
// first 160 bytes plus "..."; the cut counts bytes, not characters.
std::string snippet(const std::string& text, size_t max) {
  std::string flat;
  for (char c : text) flat += (c == '\n' || c == '\r') ? ' ' : c;
  flat = trim(flat);
  if (flat.size() <= max) return flat;
  return flat.substr(0, max) + "...";
}

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

}  // namespace

// Any other range, including an unknown one, gives 0 days.
int range_days(const std::string& time_range) {
  if (time_range == "week") return 7;
  if (time_range == "2-weeks") return 14;
  if (time_range == "month") return 30;
  return 0;
}

// Any value other than "week" or "2-weeks", including an unknown one, is labelled as the last
// month.
std::string range_label(const std::string& time_range) {
  if (time_range == "week") return "the last week";
  if (time_range == "2-weeks") return "the last 2 weeks";
  return "the last month";
}

std::vector<std::string> focus_keywords(const std::string& prompt) {
  // Words too generic to pick out a note or a song; they are compared after lowering.
  static const std::set<std::string> kCommon = {
      "focus",     "focused",   "focusing", "about",       "please",     "with",        "more",    "less",
      "what",      "that",      "this",     "these",       "those",      "their",       "there",   "them",
      "they",      "have",      "from",     "into",        "onto",       "some",        "much",    "many",
      "very",      "also",      "just",     "only",        "give",       "make",        "write",   "summary",
      "summarise", "summarize", "insight",  "insights",    "student",    "students",    "teacher", "progress",
      "recent",    "activity",  "should",   "could",       "would",      "which",       "when",    "where",
      "your",      "mine",      "will",     "been",        "being",      "were",        "does",    "doing",
      "done",      "each",      "every",    "suggestions", "suggestion", "improvement", "improve", "improving",
      "anything",  "something", "things",   "thing",       "week",       "weeks",       "month",   "months",
      "keep",      "short",     "brief",    "detail",      "details",    "include",
  };
  std::vector<std::string> words;
  std::string current;
  auto flush = [&] {
    // A word is kept only if it has at least 4 bytes, is not a common word and was not kept
    // already, so the order of first appearance is preserved. Example: "Please focus on scales and
    // Bach!" gives {"scales", "bach"}. Here "please" and "focus" are common words, while "on" and
    // "and" are too short.
    if (current.size() >= 4 && !kCommon.count(current)) {
      bool seen = false;
      for (const auto& w : words) seen = seen || w == current;
      if (!seen) words.push_back(current);
    }
    current.clear();
  };
  for (unsigned char c : lower(prompt)) {
    // Bytes 0x80 and above stay inside words, so UTF-8 letters do not split a word; any other
    // non-alphanumeric byte ends the current word.
    if (std::isalnum(c) || c >= 0x80)
      current += static_cast<char>(c);
    else
      flush();
  }
  // Keeps the last word when the prompt ends without a separator.
  flush();
  return words;
}

bool note_matches(const NoteFact& note, const std::vector<std::string>& keywords) {
  // With no keywords nothing matches, so a focus made only of common or short words lists no
  // notes.
  if (keywords.empty()) return false;
  if (contains_any(note.title, keywords) || contains_any(note.content, keywords)) return true;
  for (const auto& l : note.labels) {
    if (contains_any(l, keywords)) return true;
  }
  for (const auto& t : note.topics) {
    if (contains_any(t, keywords)) return true;
  }
  return false;
}

std::string render_insight(const InsightFacts& f) {
  // Any perspective other than "teacher" is written to the student in the second person.
  const bool for_student = f.perspective != "teacher";
  const std::string name = f.student_name.empty() ? std::string("the student") : f.student_name;
  const std::string who = for_student ? "you" : name;
  // Form used at the start of a sentence; a name stays as given.
  const std::string Who = for_student ? "You" : name;
  const std::string period = range_label(f.time_range);

  // Homework counts are summed over all notes. The totals drive both the highlights line and the
  // open-homework next step.
  int homework_total = 0, homework_done = 0;
  for (const auto& n : f.notes) {
    homework_total += n.homework_total;
    homework_done += n.homework_done;
  }

  std::string out = "## Progress summary for " + name + "\n\n";
  out += for_student ? "Here is what you have been working on over " + period + ".\n\n"
                     : "Here is what " + name + " has been working on over " + period + ".\n\n";

  out += "### Highlights\n\n";
  out += "- Songs added: " + bold(static_cast<int64_t>(f.songs_added.size())) + "\n";
  out += "- Songs started: " + bold(static_cast<int64_t>(f.songs_started.size())) + "\n";
  out += "- Songs mastered: " + bold(static_cast<int64_t>(f.songs_mastered.size())) + "\n";
  out += "- Notes written or updated: " + bold(static_cast<int64_t>(f.notes.size())) + "\n";
  out += "- Homework items completed: " + bold(homework_done) + " of " + bold(homework_total) + "\n";
  out += "- Lessons booked: " + bold(static_cast<int64_t>(f.lessons_booked.size())) +
         ", lessons taken: " + bold(static_cast<int64_t>(f.lessons_taken.size())) + "\n";
  out +=
      "- Uvo Coins earned: " + bold(f.coins_earned) + (f.coins_spent ? ", spent: " + bold(f.coins_spent) : "") + "\n\n";

  out += "### Songs\n\n";
  if (f.songs_added.empty() && f.songs_started.empty() && f.songs_mastered.empty()) {
    out += "_No song activity in this period._\n\n";
  } else {
    auto list = [&](const std::vector<SongFact>& songs, const std::string& heading) {
      if (songs.empty()) return;
      out += "- **" + heading + ":** ";
      std::vector<std::string> lines;
      for (const auto& s : songs) lines.push_back(song_line(s));
      out += join(lines, ", ") + "\n";
    };
    // Songs are listed with the most advanced stage first.
    list(f.songs_mastered, "Mastered");
    list(f.songs_started, "Started learning");
    list(f.songs_added, "Added");
    out += "\n";
  }

  out += "### Notes and homework\n\n";
  if (f.notes.empty()) {
    out += "_No notes in this period._\n\n";
  } else {
    for (const auto& n : f.notes) {
      out += "- **" + n.title + "** (" + (n.type.empty() ? std::string("general") : n.type) + ")";
      if (!n.topics.empty()) out += ": topics " + join(n.topics, ", ");
      if (n.homework_total > 0)
        out += "; homework " + std::to_string(n.homework_done) + " of " + std::to_string(n.homework_total) + " done";
      out += "\n";
    }
    std::vector<std::string> open;
    // Open homework from all notes is gathered into one list after the per-note lines.
    for (const auto& n : f.notes) open.insert(open.end(), n.open_homework.begin(), n.open_homework.end());
    if (!open.empty()) {
      out += "\nHomework still open:\n\n";
      for (const auto& o : open) out += "- " + o + "\n";
    }
    out += "\n";
  }

  out += "### Lessons\n\n";
  if (f.lessons_booked.empty() && f.lessons_taken.empty()) {
    out += "_No lessons booked or taken in this period._\n\n";
  } else {
    for (const auto& l : f.lessons_taken) out += "- Lesson taken on " + l.day + " at " + l.time + "\n";
    for (const auto& l : f.lessons_booked) out += "- Lesson booked for " + l.day + " at " + l.time + "\n";
    out += "\n";
  }

  if (!trim(f.custom_prompt).empty()) {
    out += "### Focus: " + trim(f.custom_prompt) + "\n\n";
    auto keywords = focus_keywords(f.custom_prompt);
    std::vector<std::string> matches;
    for (const auto& n : f.notes) {
      if (note_matches(n, keywords)) {
        std::string line = "- Note **" + n.title + "**";
        std::string text = snippet(n.content, 160);
        if (!text.empty()) line += ": " + text;
        matches.push_back(line);
      }
    }
    // Songs are searched by title and artist together, in the same stage order as the Songs
    // section. A song present in more than one group is listed once per group.
    for (const auto* group : {&f.songs_mastered, &f.songs_started, &f.songs_added}) {
      for (const auto& s : *group) {
        if (contains_any(s.title + " " + s.artist, keywords)) matches.push_back("- Song " + song_line(s));
      }
    }
    // An empty keyword list also ends here, since nothing can match it.
    if (matches.empty()) {
      out += "_Nothing in this period matched this focus yet._\n\n";
    } else {
      for (const auto& m : matches) out += m + "\n";
      out += "\n";
    }
  }

  out += "### Next steps\n\n";
  // Lessons and coins are ignored here, so a period with only lessons still counts as quiet.
  const bool quiet = f.songs_added.empty() && f.songs_started.empty() && f.songs_mastered.empty() && f.notes.empty();
  if (quiet) {
    out += for_student
               ? "- Pick one song and practise it a little every day: small steps add up.\n"
               : "- " + name + " was quiet in this period: a short check-in could help restart the practice routine.\n";
  }
  if (homework_total > homework_done) {
    out += for_student ? "- Finish the open homework items before your next lesson.\n"
                       : "- Review the open homework items with " + name + " at the next lesson.\n";
  }
  // Only the first started song is named.
  if (!f.songs_started.empty()) {
    out += "- Keep going with " + song_line(f.songs_started.front()) + ": " + who + (for_student ? " are" : " is") +
           " on the way to mastering it.\n";
  }
  if (!f.songs_mastered.empty()) {
    out += "- " + Who + " mastered " + plural(static_cast<int64_t>(f.songs_mastered.size()), "song", "songs") +
           ": *well done!*\n";
  }
  // Suggests a new song only for an active period with all homework done and no song started or
  // mastered. An example is a period where songs were only added.
  if (!quiet && homework_total == homework_done && f.songs_started.empty() && f.songs_mastered.empty()) {
    out += "- Choose the next song to start learning.\n";
  }
  return out;
}

}  // namespace uvo::functions
