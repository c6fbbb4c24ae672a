/*
 * Builds iCalendar text from feed events with libical: one VCALENDAR with fixed calendar-level
 * properties and one VEVENT per event, in input order. Each event's times are written as UTC
 * instants, and its status drives both STATUS and TRANSP. The whole component tree is serialised,
 * then freed together.
 */
#include "uvo/calendar/ical_feed.h"

#include <libical/ical.h>

#include <cstdlib>

namespace uvo::calendar {
namespace {

// Passing the UTC zone makes libical write values with a trailing Z, so clients read absolute
// instants; the 0 means a date-time, not a date.
icaltimetype utc(int64_t s) {
  return icaltime_from_timet_with_zone(static_cast<time_t>(s), 0, icaltimezone_get_utc_timezone());
}

// Confirmed, and any value not matched above, render as CONFIRMED.
icalproperty_status ical_status(EventStatus s) {
  switch (s) {
    case EventStatus::kTentative: return ICAL_STATUS_TENTATIVE;
    case EventStatus::kCancelled: return ICAL_STATUS_CANCELLED;
    case EventStatus::kConfirmed: break;
  }
  return ICAL_STATUS_CONFIRMED;
}

// SEQUENCE is a 32-bit integer.
int clamp_int(int64_t v) { return static_cast<int>(std::min<int64_t>(v, 2147483647)); }

}  // namespace

std::string render_feed(const std::vector<FeedEvent>& events, int64_t now_s) {
  icalcomponent* cal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
  icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal, icalproperty_new_prodid("-//Uvo Studio//Lessons//EN"));
  icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
  icalcomponent_add_property(cal, icalproperty_new_method(ICAL_METHOD_PUBLISH));
  // The calendar name is a generic X property renamed to X-WR-CALNAME.
  icalproperty* name = icalproperty_new_x("Uvo Studio lessons");
  icalproperty_set_x_name(name, "X-WR-CALNAME");
  icalcomponent_add_property(cal, name);
  for (const auto& e : events) {
    icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    // The UID depends only on the slot id, so each render updates the same client event rather
    // than adding a new one.
    icalcomponent_add_property(ev, icalproperty_new_uid((e.slot_id + "@uvo-studio").c_str()));
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(utc(now_s)));
    icalcomponent_add_property(ev, icalproperty_new_dtstart(utc(e.start_s)));
    icalcomponent_add_property(ev, icalproperty_new_dtend(utc(e.end_s)));
    // A created_s of 0 counts as unknown and leaves CREATED out.
    if (e.created_s > 0) icalcomponent_add_property(ev, icalproperty_new_created(utc(e.created_s)));
    icalcomponent_add_property(ev, icalproperty_new_lastmodified(utc(e.modified_s)));
    // Sequences above 2147483647 are capped rather than wrapping when narrowed to int.
    icalcomponent_add_property(ev, icalproperty_new_sequence(clamp_int(e.sequence)));
    icalcomponent_add_property(ev, icalproperty_new_status(ical_status(e.status)));
    icalcomponent_add_property(ev, icalproperty_new_summary(e.summary.c_str()));
    // Cancelled lessons are transparent so they do not mark the time as busy.
    icalcomponent_add_property(ev, icalproperty_new_transp(e.status == EventStatus::kCancelled ? ICAL_TRANSP_TRANSPARENT
                                                                                               : ICAL_TRANSP_OPAQUE));
    icalcomponent_add_component(cal, ev);
  }
  // The _r variant returns a heap string the caller must free; a null result becomes an empty
  // feed.
  char* text = icalcomponent_as_ical_string_r(cal);
  std::string out = text ? text : "";
  std::free(text);
  icalcomponent_free(cal);
  return out;
}

}  // namespace uvo::calendar
