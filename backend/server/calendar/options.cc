// The calendar module's flags, each with its environment variable (UVO_PUBLIC_URL, the base of feed
// addresses, is the accounts module's).
#include "uvo/backend/options.h"

namespace uvo::backend {

void add_calendar_options(CommandLine& cli, Config& config) {
  CLI::App& app = cli.app;
  add_setting(app, config, "--reminder-interval-ms", "UVO_REMINDER_INTERVAL_MS",
              "how often due lesson reminders are looked for (60000)");
  add_setting(app, config, "--calendar-clock-file", "UVO_CALENDAR_CLOCK_FILE",
              "tests only: the reminders' and feeds' clock is read from this file");
}

}  // namespace uvo::backend
