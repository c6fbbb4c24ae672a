#pragma once
// What a user's calendar feed shows, read with the same reach the access rules give the user: a teacher's
// lessons and requests with students linked now, a linked student's own lessons with their teacher; each
// with the other person's name and nothing private (no notes, no addresses).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uvo/backend/database.h"
#include "uvo/calendar/calendar_store.h"

namespace uvo::calendar {

// How a lesson shows in calendars.
enum class EventStatus { kTentative, kConfirmed, kCancelled };

// One lesson of a feed.
struct FeedEvent {
  std::string slot_path;
  std::string slot_id;
  std::string summary;
  EventStatus status = EventStatus::kConfirmed;
  int64_t start_s = 0;
  int64_t end_s = 0;
  int64_t created_s = 0;
  int64_t modified_s = 0;
  int64_t sequence = 0;
};

// Past lessons stay in a feed this long; cancelled ones this long after their cancellation.
inline constexpr int64_t kPastWindowS = 180LL * 86400;
inline constexpr int64_t kCancelledWindowS = 30LL * 86400;

// The status the slot's `bookingStatus` shows as (false for statuses a feed never shows, such as "available").
bool event_status_of(const std::string& booking_status, EventStatus* out);

// The teacher a student is linked to now ("" when none).
std::string linked_teacher_of(backend::Database& db, const std::string& student_uid);
// The profile's role ("student", "teacher" or "").
std::string role_of(backend::Database& db, const std::string& uid);
// The name a student reads for their teacher: the directory entry's name, else the profile's display name,
// else "your teacher".
std::string teacher_name(backend::Database& db, const std::string& teacher_uid);
// The name a teacher reads for a student: the link's studentName, else the profile's display name, else
// "Unknown Student".
std::string student_name(backend::Database& db, const std::string& student_uid);
// The instants of a slot's start and end (false when its day or times are malformed); `tz` as in wall_time_utc.
bool slot_times(const backend::Map& slot, const std::string& tz, int64_t* start_s, int64_t* end_s);

// The lessons of `uid`'s feed at `now_s`, in start order, with their SEQUENCE numbers (recorded in `store`).
backend::Result<std::vector<FeedEvent>> feed_events(backend::Database& db, CalendarStore& store, const std::string& uid,
                                                    int64_t now_s);

}  // namespace uvo::calendar
