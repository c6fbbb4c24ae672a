#pragma once
// Lesson times. A slot stores its day as the timestamp of local midnight (in the writer's time zone) and
// its times as "HH:mm" wall-clock text; these turn that into instants, honouring daylight-saving changes
// when the time zone is known.
#include <cstdint>
#include <optional>
#include <string>

namespace uvo::calendar {

// Minutes after midnight of "HH:mm" (two digits each, 00:00 to 23:59); nullopt otherwise.
std::optional<int> parse_hhmm(const std::string& text);
// True when `tz` names a time zone this server knows (IANA names such as "Europe/Vienna", and "UTC").
bool known_time_zone(const std::string& tz);
// The instant (seconds since the epoch) of `minutes` after the local midnight `midnight_s` in `tz`. When `tz`
// is empty, unknown, or `midnight_s` is not a midnight there, the wall clock is taken to run evenly from
// that midnight (correct on every day without a daylight-saving change).
int64_t wall_time_utc(int64_t midnight_s, int minutes, const std::string& tz);
// The instant shown for people: "Wed, Dec 16, 2026 at 14:00" in `tz` (or in UTC, followed by " UTC").
std::string format_for_people(int64_t utc_s, const std::string& tz);

}  // namespace uvo::calendar
