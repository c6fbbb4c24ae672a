// Plugs the calendar module into the server: its store and key in the data folder, the routes, the
// reminder sender on the server's mail path, and the removal of a deleted account's feed and choices.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "uvo/auth/module.h"
#include "uvo/backend/services.h"
#include "uvo/calendar/module.h"

namespace uvo::calendar {
namespace {

std::unique_ptr<CalendarModule> g_module;

void log_line(const std::string& line) { std::clog << "calendar: " << line << std::endl; }

}  // namespace
}  // namespace uvo::calendar

namespace uvo::backend {

void register_calendar(Services& services) {
  using namespace uvo::calendar;
  namespace fs = std::filesystem;
  const Config& config = *services.config;
  auto m = std::make_unique<CalendarModule>();
  m->settings = calendar_settings_from_env();
  std::error_code ec;
  fs::create_directories(fs::path(config.data_dir) / "keys", ec);
  auto key = load_or_create_feed_key((fs::path(config.data_dir) / "keys" / "calendar-feed-key").string());
  auto store = key.ok() ? CalendarStore::open((fs::path(config.data_dir) / "calendar.db").string())
                        : Result<std::unique_ptr<CalendarStore>>(key.status());
  if (!store.ok()) {
    std::cerr << "uvo-backend: calendar: " << store.status().message << std::endl;
    std::exit(1);
  }
  m->key = key.value();
  m->store = std::move(store.value());
  m->now_s = make_clock(m->settings.clock_file);
  if (!m->settings.clock_file.empty()) log_line("the clock is read from " + m->settings.clock_file + " (tests only)");

  m->account_active = [](const std::string& uid) {
    auto* auth = uvo::auth::running_auth_module();
    if (!auth) return true;
    auto account = auth->store->by_uid(uid);
    return account.has_value() && !account->disabled;
  };
  ReminderHooks hooks;
  hooks.now_s = m->now_s;
  hooks.address_of = [](const std::string& uid) -> std::string {
    auto* auth = uvo::auth::running_auth_module();
    if (!auth) return {};
    auto account = auth->store->by_uid(uid);
    return account && !account->disabled ? account->email : std::string();
  };
  hooks.send = [](const std::string& to, const std::string& subject, const std::string& body) -> Status {
    auto* auth = uvo::auth::running_auth_module();
    if (!auth || !auth->mailer) return error(Code::kUnavailable, "no mail path is configured");
    auto sent = auth->mailer->send(uvo::auth::Mail{to, subject, body, ""});
    if (!sent.ok()) return error(Code::kUnavailable, sent.error().message);
    return Status::Ok();
  };
  hooks.log = log_line;
  Database* db = services.database;
  m->reminders = std::make_unique<ReminderSender>(*db, *m->store, std::move(hooks));

  CalendarModule& module = *m;
  g_module = std::move(m);
  add_calendar_routes(module, *db, config, *services.router);
  uvo::auth::add_account_deleted_hook([&module](const std::string& uid) {
    if (auto st = module.store->forget_user(uid); !st.ok()) log_line("could not forget a deleted account: " + st.message);
  });
  module.reminders->start(module.settings.reminder_interval_ms);
  // Stops the sender before the other modules' objects (the mailer) go away at exit.
  std::atexit([] {
    if (uvo::calendar::g_module) uvo::calendar::g_module->reminders.reset();
  });
}

}  // namespace uvo::backend
