/*
 * Turns a slot's local-midnight timestamp and HH:mm text into UTC instants, and formats instants
 * for people, using libical's built-in time zones. Every zone lookup goes through zone_named while
 * holding g_zone_mu. An empty or unknown zone falls back to an evenly running clock, or to UTC
 * with a suffix when formatting.
 */
#include "uvo/calendar/lesson_time.h"

#include <libical/ical.h>

#include <cstdio>
#include <mutex>

namespace uvo::calendar {
namespace {

// libical's built-in zones are loaded lazily into shared tables.
std::mutex g_zone_mu;

// Both UTC spellings map to libical's UTC zone; any other name is looked up in the built-in table
// and yields null when unknown.
icaltimezone* zone_named(const std::string& tz) {
  if (tz.empty()) return nullptr;
  if (tz == "UTC" || tz == "Etc/UTC") return icaltimezone_get_utc_timezone();
  return icaltimezone_get_builtin_timezone(tz.c_str());
}

}  // namespace

std::optional<int> parse_hhmm(const std::string& text) {
  // Exactly five characters with the colon at index 2, so "9:30" is rejected.
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  for (int i : {0, 1, 3, 4})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  int h = (text[0] - '0') * 10 + (text[1] - '0');
  int m = (text[3] - '0') * 10 + (text[4] - '0');
  // "23:59" gives 1439 minutes; "24:00" and "12:60" are rejected.
  if (h > 23 || m > 59) return std::nullopt;
  return h * 60 + m;
}

bool known_time_zone(const std::string& tz) {
  std::lock_guard lock(g_zone_mu);
  return zone_named(tz) != nullptr;
}

int64_t wall_time_utc(int64_t midnight_s, int minutes, const std::string& tz) {
  const int64_t even = midnight_s + int64_t{minutes} * 60;
  std::lock_guard lock(g_zone_mu);
  icaltimezone* zone = zone_named(tz);
  if (!zone) return even;
  icaltimetype local = icaltime_from_timet_with_zone(static_cast<time_t>(midnight_s), 0, zone);
  // A midnight_s that is not local midnight in this zone cannot anchor wall-clock fields, so the
  // even offset is used.
  if (local.hour != 0 || local.minute != 0 || local.second != 0) return even;
  // Setting the wall-clock fields applies that day's own offset: on a day when clocks jump forward
  // an hour at 02:00, 600 minutes gives 10:00 local, where the even sum would land at 11:00.
  local.hour = minutes / 60;
  local.minute = minutes % 60;
  return static_cast<int64_t>(icaltime_as_timet_with_zone(local, zone));
}

std::string format_for_people(int64_t utc_s, const std::string& tz) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  icaltimetype t;
  bool zoned = false;
  {
    std::lock_guard lock(g_zone_mu);
    icaltimezone* zone = zone_named(tz);
    zoned = zone != nullptr;
    t = icaltime_from_timet_with_zone(static_cast<time_t>(utc_s), 0, zone ? zone : icaltimezone_get_utc_timezone());
  }
  // Subtracting 1 turns libical's Sunday = 1 into index 0 of kDays; the modulo below keeps the
  // index in range.
  int weekday = icaltime_day_of_week(t) - 1;  // 1 = Sunday
  char buf[96];
  // (month + 11) % 12 maps month 1 to index 0 and month 12 to index 11.
  std::snprintf(buf, sizeof buf, "%s, %s %d, %d at %02d:%02d%s", kDays[(weekday + 7) % 7], kMonths[(t.month + 11) % 12],
                t.day, t.year, t.hour, t.minute, zoned ? "" : " UTC");
  return buf;
}

}  // namespace uvo::calendar
