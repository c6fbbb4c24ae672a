// Plugs the server functions into uvo-backend: settings from the configuration, routes on the router,
// and the removal of a deleted account's coin bookkeeping.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "uvo/backend/services.h"
#include "uvo/functions/functions.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"

namespace uvo::functions {
namespace {

// Parses a whole string of decimal digits into a positive count of milliseconds. "250" gives 250,
// while empty text, trailing characters, zero or a negative number give the fallback, so "250ms",
// "0" and "-5" all fall back.
long positive_ms(const std::string& v, long fallback) {
  if (v.empty()) return fallback;
  char* end = nullptr;
  long ms = std::strtol(v.c_str(), &end, 10);
  return end && *end == '\0' && ms > 0 ? ms : fallback;
}

}  // namespace

Settings settings_from(const backend::Config& config) {
  Settings s;
  s.lyrics_provider = config.setting("UVO_LYRICS_PROVIDER");
  s.lyrics_timeout_ms = positive_ms(config.setting("UVO_LYRICS_TIMEOUT_MS"), s.lyrics_timeout_ms);
  // A PostgreSQL database URL puts the lyrics cache in that database; otherwise the cache becomes
  // a SQLite file in the data folder, and with neither the cache file stays empty.
  if (const std::string database = config.setting(uvo::postgres::kDatabaseSetting);
      uvo::postgres::is_postgres_url(database)) {
    s.lyrics_cache_file = database;
  } else if (!config.data_dir.empty()) {
    s.lyrics_cache_file = (std::filesystem::path(config.data_dir) / "lyrics-cache.sqlite").string();
  }
  s.insights_model_url = config.setting("UVO_INSIGHTS_MODEL_URL");
  s.insights_model = config.setting("UVO_INSIGHTS_MODEL");
  s.insights_api_key = config.setting("UVO_INSIGHTS_API_KEY");
  s.insights_timeout_ms = positive_ms(config.setting("UVO_INSIGHTS_TIMEOUT_MS"), s.insights_timeout_ms);
  return s;
}

}  // namespace uvo::functions

namespace uvo::backend {

Status register_functions(Services& services) {
  using namespace uvo::functions;
  Settings settings = settings_from(*services.config);
  // Only the provider and model addresses are logged, not the API key.
  std::clog << "functions: lyrics provider "
            << (settings.lyrics_provider.empty() ? "not configured" : settings.lyrics_provider) << "; insights model "
            << (settings.insights_model_url.empty() ? "not configured" : settings.insights_model_url) << std::endl;
  auto functions = std::make_shared<ServerFunctions>(*services.database, std::move(settings));
  services.keep(functions);
  add_function_routes(*functions, *services.router);
  // The hook captures the functions object by reference rather than holding the shared pointer, so
  // the object must outlive every call of the hook; a failed removal is logged and not passed on.
  services.add_account_deleted_hook([&f = *functions](const std::string& uid) {
    if (auto s = f.forget_account(uid); !s.ok()) {
      std::clog << "functions: could not remove the coin bookkeeping of a deleted account: " << s.message << std::endl;
    }
  });
  return Status::Ok();
}

}  // namespace uvo::backend
