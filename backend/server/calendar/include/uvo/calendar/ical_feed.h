#pragma once
// The iCalendar (RFC 5545) text of a feed, made with libical.
#include <cstdint>
#include <string>
#include <vector>

#include "uvo/calendar/feed_lessons.h"

namespace uvo::calendar {

// A VCALENDAR with one VEVENT per lesson: UID "<slot id>@uvo-studio", DTSTART/DTEND in UTC, DTSTAMP `now_s`,
// CREATED, LAST-MODIFIED, SEQUENCE, STATUS and SUMMARY.
std::string render_feed(const std::vector<FeedEvent>& events, int64_t now_s);

}  // namespace uvo::calendar
