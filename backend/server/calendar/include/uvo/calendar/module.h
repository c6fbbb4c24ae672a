#pragma once
// The calendar module as the server runs it: the private feed address of each user
// (GET /v1/calendar/feed/<token>.ics), the callables "getCalendarSettings" and "updateCalendarSettings"
// behind the Settings screen's section, and the reminder sender.
#include <functional>
#include <memory>
#include <string>

#include "uvo/backend/services.h"
#include "uvo/calendar/calendar_store.h"
#include "uvo/calendar/feed_token.h"
#include "uvo/calendar/reminders.h"

namespace uvo::calendar {

// The path under which feeds are served.
inline constexpr const char* kFeedPrefix = "/v1/calendar/feed/";

// Settings read from the environment.
struct CalendarSettings {
  std::string public_url;                // UVO_PUBLIC_URL: origin of feed addresses ("" = the request's own)
  std::string clock_file;                // UVO_CALENDAR_CLOCK_FILE: tests only; the current time is read from it
  int64_t reminder_interval_ms = 60000;  // UVO_REMINDER_INTERVAL_MS: how often due reminders are looked for
};

// Reads CalendarSettings from the environment.
CalendarSettings calendar_settings_from(const backend::Config& config);

// Everything the module owns for one data folder.
struct CalendarModule {
  CalendarSettings settings;
  FeedKey key;
  std::unique_ptr<CalendarStore> store;
  std::function<int64_t()> now_s;
  // Whether an account may still be served (exists and is not disabled).
  std::function<bool(const std::string& uid)> account_active;
  std::unique_ptr<ReminderSender> reminders;
};

// The current time: read from `clock_file` (seconds since the epoch, as text) when set, else the system's.
std::function<int64_t()> make_clock(const std::string& clock_file);

// Registers the feed route and the two callables on `router`.
void add_calendar_routes(CalendarModule& module, backend::Database& db, const backend::Config& config,
                         backend::Router& router);

}  // namespace uvo::calendar
