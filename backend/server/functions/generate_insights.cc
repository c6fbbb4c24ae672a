// "generateStudentInsights": a summary of one student's activity over a time range, for the student
// themselves or for the student's linked teacher, appended to the student's `insightsHistory`.
#include "doc_values.h"
#include "insight_model.h"
#include "insight_text.h"
#include "request_args.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

using backend::Code;
using backend::error;

namespace {

constexpr int64_t kDayUs = 86400LL * 1000000;
constexpr size_t kMaxPrompt = 500;
// Most entries kept in `insightsHistory` (the profile document has a size limit).
constexpr size_t kMaxInsights = 50;

// A missing timestamp is never in range, and both ends are inclusive.
bool in_range(const std::optional<Timestamp>& t, int64_t from_us, int64_t to_us) {
  return t && us_of(*t) >= from_us && us_of(*t) <= to_us;
}

// The calendar day of a stored day (local midnight of the writer): noon after it is the same day in
// every time zone within twelve hours of UTC.
std::string stored_day(const Timestamp& t) { return utc_day(us_of(t) + kDayUs / 2); }

// Entries that are not strings are skipped rather than refused.
std::vector<std::string> strings_of(const Array& a) {
  std::vector<std::string> out;
  for (const auto& v : a) {
    if (const auto* s = std::get_if<std::string>(&v.v)) out.push_back(*s);
  }
  return out;
}

// Reads at most 5000 documents; any beyond that are left out of the summary.
Result<std::vector<backend::Document>> all_of(backend::Database& db, const std::string& collection) {
  backend::Query q;
  q.collection = collection;
  q.limit = 5000;
  return db.run_query(q);
}

}  // namespace

// Validates the request, checks that the caller is the student or the linked teacher, and gathers
// facts from the student's songs, notes, booked slots and coin ledger. It then renders a text,
// optionally rephrases it through the model, and appends the result to the profile's history in a
// transaction.
Result<boost::json::value> ServerFunctions::generate_student_insights(const Caller& caller,
                                                                      const boost::json::object& request) {
  auto student_id = required_string(request, "studentId", "Please choose the student to summarise.");
  if (!student_id.ok()) return student_id.status();
  auto time_range = required_string(request, "timeRange", "Please choose a time range.");
  if (!time_range.ok()) return time_range.status();
  auto perspective = required_string(request, "perspective", "Please choose who the summary is for.");
  if (!perspective.ok()) return perspective.status();
  auto prompt_in = optional_string(request, "customPrompt");
  if (!prompt_in.ok()) return prompt_in.status();
  // The id is spliced into document paths, so a slash would change which document it names.
  if (student_id->empty() || student_id->find('/') != std::string::npos) {
    return error(Code::kInvalidArgument, "Please choose the student to summarise.");
  }
  // An unknown range gives 0 days and is refused here.
  if (range_days(*time_range) == 0) {
    return error(Code::kInvalidArgument, "The time range must be \"week\", \"2-weeks\" or \"month\".");
  }
  if (*perspective != "student" && *perspective != "teacher") {
    return error(Code::kInvalidArgument, "The perspective must be \"student\" or \"teacher\".");
  }
  const std::string custom_prompt = trim(prompt_in->value_or(""));
  if (custom_prompt.size() > kMaxPrompt) {
    return error(Code::kInvalidArgument, "Custom instructions must be under 500 characters.");
  }

  const std::string sid = *student_id;
  auto link = db_.get("studentTeacherLinks/" + sid);
  // A missing link document only means there is no teacher, while a failed read stops the call.
  if (!link.ok()) return error(Code::kInternal, "Could not read the student's details. Please try again.");
  const std::string teacher_uid = link.value() ? text_field(link.value()->fields, "teacherUid") : std::string();
  // A student with no link has an empty `teacher_uid`, so only the student can pass.
  if (caller.uid != sid && (teacher_uid.empty() || teacher_uid != caller.uid)) {
    return error(Code::kPermissionDenied,
                 "You can only generate insights for yourself or for a student linked to you.");
  }
  auto profile = db_.get("users/" + sid);
  if (!profile.ok()) return error(Code::kInternal, "Could not read the student's details. Please try again.");
  if (!profile.value()) return error(Code::kNotFound, "This student's profile could not be found.");

  const int64_t now = now_us_();
  // For example, if `range_days` gave 7, `from` would be `now` minus 7 × 86,400,000,000
  // microseconds.
  const int64_t from = now - range_days(*time_range) * kDayUs;
  InsightFacts facts;
  facts.student_name = text_field(profile.value()->fields, "displayName");
  facts.time_range = *time_range;
  facts.perspective = *perspective;
  facts.custom_prompt = custom_prompt;

  auto songs = all_of(db_, "users/" + sid + "/songs");
  if (!songs.ok()) return error(Code::kInternal, "Could not read the student's songs. Please try again.");
  for (const auto& d : *songs) {
    SongFact s{text_field(d.fields, "title"), text_field(d.fields, "artist")};
    const std::string status = text_field(d.fields, "status");
    // One song can count more than once. One created and set to "Learning" within the range counts
    // as both added and started.
    const bool changed = in_range(time_field(d.fields, "updatedAt"), from, now);
    if (in_range(time_field(d.fields, "createdAt"), from, now)) facts.songs_added.push_back(s);
    if (changed && (status == "Learning" || status == "Priority")) facts.songs_started.push_back(s);
    if (changed && status == "Mastered") facts.songs_mastered.push_back(s);
  }

  auto notes = all_of(db_, "users/" + sid + "/notes");
  if (!notes.ok()) return error(Code::kInternal, "Could not read the student's notes. Please try again.");
  for (const auto& d : *notes) {
    const Map& f = d.fields;
    // A private note is its author's alone. The summary is kept in the student's insightsHistory, which
    // both the student and the linked teacher read, so no private note (whoever wrote it) goes into it.
    if (bool_field(f, "isPrivate")) continue;
    // Goals and archived notes are left out whatever their dates.
    if (text_field(f, "type") == "goal" || bool_field(f, "isArchived")) continue;
    // A note counts if any of its creation, update or `date` timestamps falls in the range.
    if (!in_range(time_field(f, "createdAt"), from, now) && !in_range(time_field(f, "updatedAt"), from, now) &&
        !in_range(time_field(f, "date"), from, now)) {
      continue;
    }
    NoteFact n{text_field(f, "title"),
               text_field(f, "type"),
               text_field(f, "content"),
               strings_of(array_field(f, "labels")),
               strings_of(array_field(f, "topicsCovered")),
               0,
               0,
               {}};
    // Homework items that are not maps are skipped. Completed items count as done, and the text of
    // each other item is listed as open.
    for (const auto& item : array_field(f, "homeworkItems")) {
      const Map* m = item.map();
      if (!m) continue;
      ++n.homework_total;
      if (bool_field(*m, "completed"))
        ++n.homework_done;
      else
        n.open_homework.push_back(text_field(*m, "text"));
    }
    facts.notes.push_back(std::move(n));
  }

  // Lessons are read only from the linked teacher's slots, and only those booked by this student.
  if (!teacher_uid.empty()) {
    backend::Query q;
    q.collection = "teacherAvailability/" + teacher_uid + "/slots";
    q.filters.push_back({{"bookedByStudentUid"}, backend::FilterOp::kEq, Value(sid)});
    q.limit = 5000;
    auto slots = db_.run_query(q);
    if (!slots.ok()) return error(Code::kInternal, "Could not read the student's lessons. Please try again.");
    for (const auto& d : *slots) {
      const Map& f = d.fields;
      auto day = time_field(f, "date");
      if (!day) continue;
      const std::string status = text_field(f, "bookingStatus");
      LessonFact lesson{stored_day(*day), text_field(f, "startTime")};
      if (status == "confirmed" && in_range(day, from, now)) facts.lessons_taken.push_back(lesson);
      // A booking counts when it is confirmed or awaiting the teacher, its day has not yet ended,
      // and it was created or updated within the range. For example, a pending slot three days
      // ahead, created today, counts.
      if ((status == "confirmed" || status == "pending_teacher_approval") && us_of(*day) + kDayUs > now &&
          (in_range(time_field(f, "updatedAt"), from, now) || in_range(time_field(f, "createdAt"), from, now))) {
        facts.lessons_booked.push_back(lesson);
      }
    }
  }

  auto balance = db_.get("uvoCoinBalances/" + sid);
  // A failed ledger read is not an error; the summary is written without coin totals.
  if (balance.ok() && balance.value()) {
    for (const auto& e : array_field(balance.value()->fields, "coinHistory")) {
      const Map* m = e.map();
      if (!m || !in_range(time_field(*m, "date"), from, now)) continue;
      int64_t amount = int_field(*m, "amountChange");
      // Positive changes add to the earned total, and negative ones are negated into the spent
      // total.
      if (amount > 0)
        facts.coins_earned += amount;
      else
        facts.coins_spent -= amount;
    }
  }

  std::string insight = render_insight(facts);
  if (!settings_.insights_model_url.empty()) {
    ModelEndpoint endpoint{settings_.insights_model_url, settings_.insights_model, settings_.insights_api_key,
                           settings_.insights_timeout_ms};
    // The model is used only when a URL is configured. If it gives no text, the rendered summary
    // stays.
    if (auto phrased = phrase_with_model(endpoint, insight, *perspective, custom_prompt)) insight = *phrased;
  }

  // The entry is built outside the transaction, so its id and timestamp stay the same if the
  // transaction body runs again.
  Map entry{{"id", db_.auto_id()},      {"generatedAt", timestamp_of_us(now)}, {"perspective", *perspective},
            {"timeRange", *time_range}, {"customPrompt", custom_prompt},       {"insight", insight}};
  auto committed = db_.run_transaction(
      [&](backend::TransactionReader& tx) -> Result<std::vector<Write>> {
        // The history is reread inside the transaction, so an entry appended by a concurrent call
        // is not overwritten.
        auto current = tx.get("users/" + sid);
        if (!current.ok()) return current.status();
        if (!current.value()) return error(Code::kNotFound, "This student's profile could not be found.");
        Array history = array_field(current.value()->fields, "insightsHistory");
        history.push_back(entry);
        // Keeps only the newest 50 entries; with 51, the oldest one is erased.
        if (history.size() > kMaxInsights) history.erase(history.begin(), history.end() - kMaxInsights);
        return std::vector<Write>{update_fields("users/" + sid, Map{{"insightsHistory", std::move(history)}})};
      },
      10);
  if (!committed.ok()) return committed.status();
  return boost::json::value(boost::json::object{{"insight", insight}});
}

}  // namespace uvo::functions
