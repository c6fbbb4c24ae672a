/*
 * Works out which lessons a user's calendar feed shows and how each one reads. feed_events picks
 * the view from the user's role, finds the teacher whose slots apply, queries them and adds slots
 * the feed showed before. It then passes each slot through event_status_of, the link and
 * time-window checks and slot_times, and labels it with summary_for and the name helpers.
 * CalendarStore's per-user seen record both widens the candidates and, through record_seen,
 * supplies each event's sequence. The small readers give empty values for absent documents or
 * fields of the wrong type.
 */
#include "uvo/calendar/feed_lessons.h"

#include <algorithm>
#include <map>
#include <set>

#include "uvo/calendar/lesson_time.h"

namespace uvo::calendar {
namespace {

using backend::Database;
using backend::Document;
using backend::Filter;
using backend::FilterOp;
using backend::Map;
using backend::Query;
using backend::Result;
using backend::Timestamp;

// An absent field and a non-string one both give "", which looks the same as a stored empty
// string.
std::string text_field(const Map& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end()) return {};
  const auto* s = std::get_if<std::string>(&it->second.v);
  return s ? *s : std::string();
}

std::optional<Timestamp> timestamp(const Map& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  const auto* t = std::get_if<Timestamp>(&it->second.v);
  return t ? std::optional<Timestamp>(*t) : std::nullopt;
}

// A failed read and a missing document both give "", so callers fall back the same way.
std::string text_of(Database& db, const std::string& path, const char* name) {
  auto doc = db.get(path);
  if (!doc.ok() || !doc.value()) return {};
  return text_field((*doc.value()).fields, name);
}

bool cancelled(EventStatus s) { return s == EventStatus::kCancelled; }

// When the slot last changed: its `updatedAt`, else the stored version.
int64_t modified_s(const Document& d) {
  // Stored microseconds are truncated to whole seconds, e.g. 1500000 gives 1.
  if (auto t = timestamp(d.fields, "updatedAt")) return t->seconds;
  return d.update_time_us / 1000000;
}

int64_t created_s(const Document& d) {
  if (auto t = timestamp(d.fields, "createdAt")) return t->seconds;
  return d.create_time_us / 1000000;
}

// Statuses other than the five named, "confirmed" among them, read as a plain lesson. For a
// pending request the teacher sees "Lesson request from Sam Student" and the student "Lesson
// request with Tess Teacher".
std::string summary_for(const std::string& status, const std::string& other, bool teacher_view) {
  const std::string request = teacher_view ? "Lesson request from " + other : "Lesson request with " + other;
  if (status == "pending_teacher_approval") return request;
  if (status == "request_declined") return request + " (declined)";
  const std::string lesson = "Lesson with " + other;
  if (status == "pending_student_cancellation") return lesson + " (cancellation requested)";
  if (status == "cancelled_by_student" || status == "cancelled_by_teacher") return lesson + " (cancelled)";
  return lesson;
}

// The time zone slots of `teacher_uid` were written in: the teacher's own setting, else the feed owner's.
std::string zone_for(CalendarStore& store, const std::string& teacher_uid, const std::string& owner_uid) {
  // An empty result means neither account has a zone; when the owner is the teacher the second
  // read is skipped.
  auto t = store.settings_of(teacher_uid);
  if (t.ok() && !t->time_zone.empty()) return t->time_zone;
  if (owner_uid == teacher_uid) return {};
  auto o = store.settings_of(owner_uid);
  return o.ok() ? o->time_zone : std::string();
}

// With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
std::string slot_id_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// "available" and unknown statuses return false and leave *out unset; feed_events skips such
// slots, which keeps free slots out of the feed.
bool event_status_of(const std::string& s, EventStatus* out) {
  if (s == "pending_teacher_approval" || s == "pending_student_cancellation")
    *out = EventStatus::kTentative;
  else if (s == "confirmed")
    *out = EventStatus::kConfirmed;
  else if (s == "cancelled_by_student" || s == "cancelled_by_teacher" || s == "request_declined")
    *out = EventStatus::kCancelled;
  else
    return false;
  return true;
}

std::string linked_teacher_of(Database& db, const std::string& student_uid) {
  if (student_uid.empty()) return {};
  return text_of(db, "studentTeacherLinks/" + student_uid, "teacherUid");
}

// Any other role becomes "", which feed_events treats as neither view, so no slots are read.
std::string role_of(Database& db, const std::string& uid) {
  std::string role = text_of(db, "users/" + uid, "role");
  return role == "student" || role == "teacher" ? role : std::string();
}

std::string teacher_name(Database& db, const std::string& teacher_uid) {
  std::string name = text_of(db, "teachers/" + teacher_uid, "name");
  if (name.empty()) name = text_of(db, "users/" + teacher_uid, "displayName");
  return name.empty() ? "your teacher" : name;
}

std::string student_name(Database& db, const std::string& student_uid) {
  std::string name = text_of(db, "studentTeacherLinks/" + student_uid, "studentName");
  if (name.empty()) name = text_of(db, "users/" + student_uid, "displayName");
  return name.empty() ? "Unknown Student" : name;
}

// Fails only when the date or the start is missing or unparseable. An end at or before the start
// runs past midnight and is then counted in minutes from the start: 23:00 to 01:00 gives 60 + 1440
// = 1500, so end_s = start_s + (1500 - 1380) * 60 = start_s + 7200. An end equal to the start
// gives a 24-hour lesson.
bool slot_times(const Map& slot, const std::string& tz, int64_t* start_s, int64_t* end_s) {
  auto day = timestamp(slot, "date");
  auto start = parse_hhmm(text_field(slot, "startTime"));
  auto end = parse_hhmm(text_field(slot, "endTime"));
  if (!day || !start) return false;
  *start_s = wall_time_utc(day->seconds, *start, tz);
  // A slot without a sound end lasts an hour; one that ends "before" it starts runs past midnight.
  int end_minutes = end ? *end : *start + 60;
  if (end_minutes <= *start) end_minutes += 24 * 60;
  *end_s = end_minutes < 24 * 60 ? wall_time_utc(day->seconds, end_minutes, tz)
                                 : *start_s + int64_t{end_minutes - *start} * 60;
  return true;
}

// A student without a linked teacher, or an account of unknown role, gets no candidates, yet
// record_seen still runs with nothing shown, so its whole seen record is forgotten. Errors from
// seen_by and run_query return before anything is recorded.
Result<std::vector<FeedEvent>> feed_events(Database& db, CalendarStore& store, const std::string& uid, int64_t now_s) {
  const std::string role = role_of(db, uid);
  const bool teacher_view = role == "teacher";
  const std::string teacher_uid = teacher_view ? uid : role == "student" ? linked_teacher_of(db, uid) : std::string();

  auto seen_rows = store.seen_by(uid);
  if (!seen_rows.ok()) return seen_rows.status();
  std::map<std::string, SeenLesson> seen;
  for (auto& s : seen_rows.value()) seen.emplace(s.slot_path, s);

  std::vector<Document> candidates;
  if (!teacher_uid.empty()) {
    const std::string slots = "teacherAvailability/" + teacher_uid + "/slots";
    Query q;
    q.collection = slots;
    if (teacher_view) {
      // The date field holds the day's midnight, so the extra day keeps slots whose day began
      // before the past window but whose lesson may end inside it; the end-time check below drops
      // the rest.
      q.filters.push_back(Filter{{"date"}, FilterOp::kGe, Timestamp{now_s - kPastWindowS - 86400, 0}});
    } else {
      q.filters.push_back(Filter{{"bookedByStudentUid"}, FilterOp::kEq, uid});
    }
    auto docs = db.run_query(q);
    if (!docs.ok()) return docs.status();
    candidates = std::move(docs.value());
    // Lessons shown before that no longer name the student (a cancellation clears the student from the slot).
    std::set<std::string> found;
    for (const auto& d : candidates) found.insert(d.path);
    // Seen rows of this teacher's slots that the query missed are fetched one by one; the prefix
    // test keeps rows from an earlier teacher out, and a deleted slot drops away because get finds
    // no document.
    for (const auto& [path, row] : seen) {
      if (found.count(path) || path.rfind(slots + "/", 0) != 0) continue;
      auto doc = db.get(path);
      if (doc.ok() && doc.value()) candidates.push_back(std::move(*doc.value()));
    }
  }

  const std::string tz = teacher_uid.empty() ? std::string() : zone_for(store, teacher_uid, uid);
  const std::string their_teacher = teacher_view || teacher_uid.empty() ? std::string() : teacher_name(db, teacher_uid);
  std::map<std::string, std::string> names;     // student uid -> name, for the teacher's view
  std::map<std::string, bool> linked_to_owner;  // student uid -> linked to this teacher now
  std::vector<FeedEvent> events;
  std::vector<SeenLesson> shown;
  for (const auto& d : candidates) {
    const std::string status = text_field(d.fields, "bookingStatus");
    EventStatus es;
    if (!event_status_of(status, &es)) continue;
    const std::string booked_by = text_field(d.fields, "bookedByStudentUid");
    auto row = seen.find(d.path);
    // A slot cleared of its student takes the student from the seen row, so the teacher's feed can
    // still name who the lesson was with.
    std::string other = !booked_by.empty() ? booked_by : row != seen.end() ? row->second.other_uid : std::string();
    if (teacher_view) {
      // Only lessons with students linked now; a lesson that no longer names its student is shown (as
      // cancelled) only to a feed that showed it before.
      if (other.empty()) continue;
      auto linked = linked_to_owner.find(other);
      if (linked == linked_to_owner.end())
        linked = linked_to_owner.emplace(other, linked_teacher_of(db, other) == uid).first;
      if (!linked->second) continue;
    } else {
      if (!booked_by.empty() && booked_by != uid) continue;
      if (booked_by.empty() && row == seen.end()) continue;
      other = teacher_uid;
    }
    // Cancelled lessons age out by their modified time, so an old updatedAt hides one even when
    // the lesson itself lies ahead.
    if (cancelled(es) && modified_s(d) < now_s - kCancelledWindowS) continue;
    FeedEvent e;
    if (!slot_times(d.fields, tz, &e.start_s, &e.end_s)) continue;
    if (e.end_s < now_s - kPastWindowS) continue;
    std::string name = their_teacher;
    if (teacher_view) {
      auto it = names.find(other);
      if (it == names.end()) it = names.emplace(other, student_name(db, other)).first;
      name = it->second;
    }
    e.slot_path = d.path;
    e.slot_id = slot_id_of(d.path);
    e.summary = summary_for(status, name, teacher_view);
    e.status = es;
    e.created_s = created_s(d);
    e.modified_s = modified_s(d);
    events.push_back(e);
    // The third field joins start, end, status and summary, e.g. "3600|7200|confirmed|Lesson with
    // Sam Student", so a change to any of them changes the stored text; sequence starts at 0.
    shown.push_back(
        {d.path, other, std::to_string(e.start_s) + "|" + std::to_string(e.end_s) + "|" + status + "|" + e.summary, 0});
  }
  // Rows not shown this time, including slots filtered out above, are forgotten, so a slot that
  // has lost its student cannot return once its row is dropped.
  std::set<std::string> kept;
  for (const auto& s : shown) kept.insert(s.slot_path);
  std::vector<std::string> forget;
  for (const auto& [path, row] : seen)
    if (!kept.count(path)) forget.push_back(path);
  if (auto st = store.record_seen(uid, shown, forget); !st.ok()) return st;
  // events and shown were filled in step, so index i pairs them; the copy has to happen before the
  // sort reorders events.
  for (size_t i = 0; i < events.size(); ++i) events[i].sequence = shown[i].sequence;
  // Ties on start fall back to the slot id, so the order does not change between fetches.
  std::sort(events.begin(), events.end(), [](const FeedEvent& a, const FeedEvent& b) {
    return a.start_s != b.start_s ? a.start_s < b.start_s : a.slot_id < b.slot_id;
  });
  return events;
}

}  // namespace uvo::calendar
