/*
 * Tests the pure time helpers: parsing "HH:MM" into minutes after midnight, turning a stored day
 * midnight plus local minutes into a UTC instant in a named zone, recognising zone names and
 * formatting an instant for reading. The cases pin down the edges: malformed text, days when the
 * clock shifts, and zones that are empty or unknown.
 */
#include "uvo/calendar/lesson_time.h"

#include <gtest/gtest.h>

namespace uvo::calendar {
namespace {

TEST(LessonTime, ParsesOnlyTwoDigitTimesOfADay) {
  // Each case pairs the text with the minutes expected, or nullopt when it must be rejected;
  // "09:30" gives 9 * 60 + 30 = 570.
  struct Case {
    const char* text;
    std::optional<int> minutes;
  } cases[] = {
      {"00:00", 0},
      {"09:30", 570},
      {"23:59", 1439},
      {"24:00", std::nullopt},
      {"9:30", std::nullopt},
      {"09:60", std::nullopt},
      {"09-30", std::nullopt},
      {"", std::nullopt},
      {"0a:00", std::nullopt},
  };
  // The text is streamed into the failure message so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(parse_hhmm(c.text), c.minutes) << c.text;
}

TEST(LessonTime, LocalWallClockBecomesTheRightInstant) {
  // midnight is the stored instant of the day, minutes the local clock time, tz the zone name, and
  // expected the UTC seconds the call must return.
  struct Case {
    const char* what;
    int64_t midnight;
    int minutes;
    const char* tz;
    int64_t expected;
  } cases[] = {
      {"winter day in Vienna", 1797375600, 14 * 60, "Europe/Vienna", 1797426000},
      {"the day Vienna moves to summer time", 1774738800, 10 * 60, "Europe/Vienna", 1774771200},
      {"the same day without a known zone runs evenly from midnight", 1774738800, 10 * 60, "", 1774738800 + 36000},
      {"the day New York leaves summer time", 1793505600, 10 * 60, "America/New_York", 1793545200},
      {"an unknown zone runs evenly", 1797375600, 14 * 60, "Mars/Olympus", 1797375600 + 14 * 3600},
      {"a stored day that is no midnight in the zone runs evenly", 1797379200, 14 * 60, "Europe/Vienna",
       1797379200 + 14 * 3600},
      {"UTC", 1797379200, 90, "UTC", 1797379200 + 5400},
  };
  // On a plain Vienna day, 14:00 lands exactly 14 * 3600 = 50400 s after the stored midnight. On
  // the day the clocks jump forward, 10:00 lands only 32400 s (9 h) after it, and on the New York
  // day that repeats an hour it lands 39600 s (11 h) after it.
  for (const auto& c : cases) EXPECT_EQ(wall_time_utc(c.midnight, c.minutes, c.tz), c.expected) << c.what;
}

TEST(LessonTime, KnowsZonesByTheirNames) {
  EXPECT_TRUE(known_time_zone("Europe/Vienna"));
  EXPECT_TRUE(known_time_zone("UTC"));
  EXPECT_FALSE(known_time_zone(""));
  EXPECT_FALSE(known_time_zone("Not/AZone"));
}

// The same instant reads as 14:00 with a zone and as 13:00 with an explicit UTC suffix without
// one.
TEST(LessonTime, FormatsForPeopleInTheirZone) {
  EXPECT_EQ(format_for_people(1797426000, "Europe/Vienna"), "Wed, Dec 16, 2026 at 14:00");
  EXPECT_EQ(format_for_people(1797426000, ""), "Wed, Dec 16, 2026 at 13:00 UTC");
}

}  // namespace
}  // namespace uvo::calendar
