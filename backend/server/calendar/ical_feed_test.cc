/*
 * Renders three events of different status, checks the raw text for UTC times and CRLF line ends,
 * then parses it back with libical to confirm structure, escaping, times, UIDs, statuses and
 * sequences. A second test confirms that an empty event list still produces a parseable calendar.
 */
#include "uvo/calendar/ical_feed.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

namespace uvo::calendar {
namespace {

TEST(IcalFeed, RendersEventsThatLibicalReadsBack) {
  FeedEvent confirmed;
  confirmed.slot_path = "teacherAvailability/t/slots/abc";
  confirmed.slot_id = "abc";
  // The comma, semicolon, quotes, accented letter and newline all need escaping in iCalendar text;
  // the read-back below checks they survive unchanged.
  confirmed.summary = "Lesson with Ana, Bo; \"Cé\"\nnext line";
  confirmed.status = EventStatus::kConfirmed;
  confirmed.start_s = 1797426000;  // 2026-12-16T13:00:00Z
  // End is start plus 3600 seconds, so DTEND is expected exactly one hour after DTSTART.
  confirmed.end_s = 1797429600;
  confirmed.created_s = 1797000000;
  confirmed.modified_s = 1797100000;
  confirmed.sequence = 3;
  // The copies share summary and times and differ only in slot id, status and sequence; the
  // cancelled one keeps sequence 3.
  FeedEvent pending = confirmed;
  pending.slot_id = "def";
  pending.status = EventStatus::kTentative;
  pending.sequence = 0;
  FeedEvent cancelled = confirmed;
  cancelled.slot_id = "ghi";
  cancelled.status = EventStatus::kCancelled;

  // This now_s becomes every event's DTSTAMP.
  const std::string text = render_feed({confirmed, pending, cancelled}, 1797200000);
  EXPECT_NE(text.find("DTSTART:20261216T130000Z"), std::string::npos) << text;
  EXPECT_NE(text.find("DTEND:20261216T140000Z"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n"), std::string::npos) << "lines end in CRLF";

  icalcomponent* cal = icalparser_parse_string(text.c_str());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
  // Zero errors means the parser attached no error properties to any component.
  EXPECT_EQ(icalcomponent_count_errors(cal), 0);
  EXPECT_EQ(icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT), 3);
  std::vector<std::tuple<std::string, icalproperty_status, int>> seen;
  for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
       ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    EXPECT_EQ(std::string(icalcomponent_get_summary(ev)), confirmed.summary) << "text survives escaping";
    // Converting DTSTART back must give start_s exactly, confirming the UTC encoding.
    EXPECT_EQ(icaltime_as_timet(icalcomponent_get_dtstart(ev)), confirmed.start_s);
    EXPECT_TRUE(icaltime_is_utc(icalcomponent_get_dtstart(ev)));
    icalproperty* seq = icalcomponent_get_first_property(ev, ICAL_SEQUENCE_PROPERTY);
    ASSERT_NE(seq, nullptr);
    ASSERT_NE(icalcomponent_get_first_property(ev, ICAL_LASTMODIFIED_PROPERTY), nullptr);
    ASSERT_NE(icalcomponent_get_first_property(ev, ICAL_DTSTAMP_PROPERTY), nullptr);
    seen.emplace_back(icalcomponent_get_uid(ev), icalcomponent_get_status(ev), icalproperty_get_sequence(seq));
  }
  icalcomponent_free(cal);
  // Events read back in input order, so checking by index is valid.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_tuple(std::string("abc@uvo-studio"), ICAL_STATUS_CONFIRMED, 3));
  EXPECT_EQ(seen[1], std::make_tuple(std::string("def@uvo-studio"), ICAL_STATUS_TENTATIVE, 0));
  EXPECT_EQ(seen[2], std::make_tuple(std::string("ghi@uvo-studio"), ICAL_STATUS_CANCELLED, 3));
}

// With no events the header properties alone must still form a valid VCALENDAR.
TEST(IcalFeed, AnEmptyFeedIsAValidCalendar) {
  const std::string text = render_feed({}, 1797200000);
  icalcomponent* cal = icalparser_parse_string(text.c_str());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
  EXPECT_EQ(icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT), 0);
  EXPECT_NE(text.find("PRODID:"), std::string::npos);
  EXPECT_NE(text.find("VERSION:2.0"), std::string::npos);
  icalcomponent_free(cal);
}

}  // namespace
}  // namespace uvo::calendar
