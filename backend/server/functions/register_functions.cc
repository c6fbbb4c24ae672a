// Plugs the server functions into uvo-backend: settings from the environment, routes on the router,
// and the removal of a deleted account's coin bookkeeping.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "uvo/auth/module.h"
#include "uvo/backend/services.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

long env_ms(const char* name, long fallback) {
  std::string v = env(name);
  if (v.empty()) return fallback;
  char* end = nullptr;
  long ms = std::strtol(v.c_str(), &end, 10);
  return end && *end == '\0' && ms > 0 ? ms : fallback;
}

std::unique_ptr<ServerFunctions> g_functions;

}  // namespace

Settings settings_from_env(const std::string& data_dir) {
  Settings s;
  s.lyrics_provider = env("UVO_LYRICS_PROVIDER");
  s.lyrics_timeout_ms = env_ms("UVO_LYRICS_TIMEOUT_MS", s.lyrics_timeout_ms);
  if (!data_dir.empty()) s.lyrics_cache_file = (std::filesystem::path(data_dir) / "lyrics-cache.sqlite").string();
  s.insights_model_url = env("UVO_INSIGHTS_MODEL_URL");
  s.insights_model = env("UVO_INSIGHTS_MODEL");
  s.insights_api_key = env("UVO_INSIGHTS_API_KEY");
  s.insights_timeout_ms = env_ms("UVO_INSIGHTS_TIMEOUT_MS", s.insights_timeout_ms);
  return s;
}

}  // namespace uvo::functions

namespace uvo::backend {

void register_functions(Services& services) {
  using namespace uvo::functions;
  Settings settings = settings_from_env(services.config->data_dir);
  std::clog << "functions: lyrics provider " << (settings.lyrics_provider.empty() ? "not configured" : settings.lyrics_provider)
            << "; insights model " << (settings.insights_model_url.empty() ? "not configured" : settings.insights_model_url)
            << std::endl;
  g_functions = std::make_unique<ServerFunctions>(*services.database, std::move(settings));
  add_function_routes(*g_functions, *services.router);
  uvo::auth::add_account_deleted_hook([](const std::string& uid) {
    if (auto s = g_functions->forget_account(uid); !s.ok()) {
      std::clog << "functions: could not remove the coin bookkeeping of a deleted account: " << s.message << std::endl;
    }
  });
}

}  // namespace uvo::backend
