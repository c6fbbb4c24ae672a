// Plugs the calendar module into the server: its store and key (in the data folder, or in the shared
// database when one is named), the routes, the reminder sender on the server's mail path, and the removal
// of a deleted account's feed and choices.
#include <filesystem>
#include <iostream>

#include <sodium.h>

#include "uvo/backend/services.h"
#include "uvo/calendar/module.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"
#include "uvo/postgres/sealed_secret.h"
#include "uvo/postgres/state_pool.h"

namespace uvo::calendar {
namespace {

void log_line(const std::string& line) { std::clog << "calendar: " << line << std::endl; }

struct Stores {
  FeedKey key;
  std::unique_ptr<CalendarStore> store;
};

// The feed key and store in the data folder.
backend::Result<Stores> open_local_stores(const std::string& data_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(data_dir) / "keys", ec);
  auto key = load_or_create_feed_key((fs::path(data_dir) / "keys" / "calendar-feed-key").string());
  if (!key.ok()) return key.status();
  auto store = CalendarStore::open((fs::path(data_dir) / "calendar.db").string());
  if (!store.ok()) return store.status();
  return Stores{key.value(), std::move(store.value())};
}

// The feed key (sealed) and store in the shared database: every node gives a user the same feed address.
backend::Result<Stores> open_shared_stores(const std::string& database, const std::string& key_secret) {
  auto pool = uvo::postgres::open_state_pool(database, 1);
  if (!pool.ok()) return pool.status();
  auto key = uvo::postgres::load_or_create_sealed_secret(**pool, "calendar-feed-key", key_secret, [] {
    uvo::postgres::SharedSecret fresh;
    fresh.bytes.resize(32);
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    return fresh;
  });
  if (!key.ok()) return key.status();
  if (key->bytes.size() != 32) return backend::error(backend::Code::kInternal, "the calendar feed key is damaged");
  auto store = CalendarStore::open_postgres(database);
  if (!store.ok()) return store.status();
  return Stores{FeedKey{key->bytes}, std::move(store.value())};
}

}  // namespace
}  // namespace uvo::calendar

namespace uvo::backend {

Status register_calendar(Services& services) {
  using namespace uvo::calendar;
  namespace fs = std::filesystem;
  const Config& config = *services.config;
  auto m = std::make_shared<CalendarModule>();
  m->settings = calendar_settings_from(config);
  const std::string database = config.setting(uvo::postgres::kDatabaseSetting);
  auto stores = uvo::postgres::is_postgres_url(database)
                    ? open_shared_stores(database, config.setting(uvo::postgres::kKeySecretSetting))
                    : open_local_stores(config.data_dir);
  if (!stores.ok()) return error(Code::kUnavailable, "calendar: " + stores.status().message);
  m->key = stores->key;
  m->store = std::move(stores->store);
  m->now_s = make_clock(m->settings.clock_file);
  if (!m->settings.clock_file.empty()) log_line("the clock is read from " + m->settings.clock_file + " (tests only)");

  // Without the accounts module every account counts as active and no reminder has an address.
  auto email_of = services.active_account_email;
  m->account_active = [email_of](const std::string& uid) { return !email_of || !email_of(uid).empty(); };
  ReminderHooks hooks;
  hooks.now_s = m->now_s;
  hooks.address_of = [email_of](const std::string& uid) { return email_of ? email_of(uid) : std::string(); };
  auto send_mail = services.send_mail;
  hooks.send = [send_mail](const std::string& to, const std::string& subject, const std::string& body) -> Status {
    if (!send_mail) return error(Code::kUnavailable, "no mail path is configured");
    return send_mail(to, subject, body);
  };
  hooks.log = log_line;
  Database* db = services.database;
  m->reminders = std::make_unique<ReminderSender>(*db, *m->store, std::move(hooks));

  // The server keeps the module until it shuts down, and lets it go before the accounts module (its mail path).
  services.keep(m);
  CalendarModule& module = *m;
  add_calendar_routes(module, *db, config, *services.router);
  services.add_account_deleted_hook([&module](const std::string& uid) {
    if (auto st = module.store->forget_user(uid); !st.ok())
      log_line("could not forget a deleted account: " + st.message);
  });
  module.reminders->start(module.settings.reminder_interval_ms);
  return Status::Ok();
}

}  // namespace uvo::backend
