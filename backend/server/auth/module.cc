/*
 * Reads the auth module's settings and assembles its parts. open_auth_module picks storage from
 * the database setting. A PostgreSQL URL puts accounts, throttles and both signing keys in the
 * shared database; anything else keeps them in the data folder with in-memory throttles. It then
 * builds the token service, registers the identity providers and picks SMTP or an outbox folder
 * for mail. Finally it hands the objects the module owns to AuthService.
 */
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "uvo/auth/module.h"
#include "uvo/auth/pg_account_store.h"
#include "uvo/auth/pg_signing_key.h"
#include "uvo/auth/pg_throttle.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"
#include "uvo/postgres/state_pool.h"

namespace uvo::auth {

using backend::Result;
// Unset settings fall back to defaults. Example: UVO_SIGNUP_LIMIT of "0", "-3" or "abc" gives atoi
// 0 or less, so the limit becomes 30.
ModuleSettings settings_from(const backend::Config& config) {
  ModuleSettings s;
  s.project_id = config.setting("UVO_PROJECT_ID", s.project_id);
  s.public_url = config.setting("UVO_PUBLIC_URL");
  while (!s.public_url.empty() && s.public_url.back() == '/') s.public_url.pop_back();
  s.google_client_id = config.setting("UVO_GOOGLE_CLIENT_ID");
  s.apple_client_id = config.setting("UVO_APPLE_CLIENT_ID");
  s.dev_idp = config.setting("UVO_DEV_IDP", "auto");
  std::string reveal = config.setting("UVO_REVEAL_UNKNOWN_ACCOUNTS");
  // Only "1" or "true" enable it; any other value, "TRUE" included, leaves it off.
  s.reveal_unknown_accounts = reveal == "1" || reveal == "true";
  s.smtp.url = config.setting("UVO_SMTP_URL");
  s.smtp.username = config.setting("UVO_SMTP_USERNAME");
  s.smtp.password = config.setting("UVO_SMTP_PASSWORD");
  s.smtp.from = config.setting("UVO_SMTP_FROM", "no-reply@uvo.local");
  std::string limit = config.setting("UVO_SIGNUP_LIMIT");
  int n = limit.empty() ? 0 : std::atoi(limit.c_str());
  s.signup_limit = n > 0 ? n : 30;
  s.database = config.setting(uvo::postgres::kDatabaseSetting);
  s.key_secret = config.setting(kKeySecretSetting);
  return s;
}

namespace {

// What the module keeps: in files of the data folder, or in the shared database.
struct Stores {
  std::unique_ptr<AccountStore> accounts;
  ThrottleFactory throttles;
  SigningKey id_token_key;
  SigningKey dev_idp_key;
};

Result<Stores> open_local_stores(const std::string& data_dir) {
  namespace fs = std::filesystem;
  Stores out;
  auto store = AccountStore::open(fs::path(data_dir) / "accounts.db");
  if (!store) return store.status();
  out.accounts = std::move(*store);
  out.throttles = memory_throttles();
  std::error_code ec;
  // Errors from creating the keys folder or setting its mode are ignored. perm_options::replace
  // with owner_all clears every group and other bit on the folder.
  fs::create_directories(fs::path(data_dir) / "keys", ec);
  fs::permissions(fs::path(data_dir) / "keys", fs::perms::owner_all, fs::perm_options::replace, ec);
  auto key = load_or_create_signing_key(fs::path(data_dir) / "keys" / "id-token-key.json");
  if (!key) return key.status();
  out.id_token_key = *key;
  auto dev_key = load_or_create_signing_key(fs::path(data_dir) / "keys" / "dev-idp-key.json");
  if (!dev_key) return dev_key.status();
  out.dev_idp_key = *dev_key;
  return out;
}

Result<Stores> open_shared_stores(const ModuleSettings& settings) {
  Stores out;
  // A pool of one connection serves both key loads; the account store and the throttles open their
  // own pools from the URL.
  auto pool = postgres::open_state_pool(settings.database, 1);
  if (!pool.ok()) return pool.status();
  // Both keys are opened with the same key_secret, and a wrong or short secret fails here before
  // the account store or throttles are opened.
  auto key = load_or_create_shared_signing_key(**pool, "id-token", settings.key_secret);
  if (!key) return key.status();
  out.id_token_key = *key;
  auto dev_key = load_or_create_shared_signing_key(**pool, "dev-idp", settings.key_secret);
  if (!dev_key) return dev_key.status();
  out.dev_idp_key = *dev_key;
  auto store = open_pg_account_store(settings.database);
  if (!store) return store.status();
  out.accounts = std::move(*store);
  auto throttles = pg_throttles(settings.database);
  if (!throttles) return throttles.status();
  out.throttles = std::move(*throttles);
  return out;
}

}  // namespace

Result<std::unique_ptr<AuthModule>> open_auth_module(const std::string& data_dir, ModuleSettings settings, LogFn log,
                                                     std::function<std::string()> public_origin) {
  namespace fs = std::filesystem;
  auto m = std::make_unique<AuthModule>();
  m->settings = std::move(settings);
  m->data_dir = data_dir;
  auto stores =
      postgres::is_postgres_url(m->settings.database) ? open_shared_stores(m->settings) : open_local_stores(data_dir);
  if (!stores) return stores.status();
  m->store = std::move(stores->accounts);
  // The token service gets the id-token key and the project id, with its default ttl.
  m->tokens = std::make_unique<TokenService>(stores->id_token_key, m->settings.project_id);
  m->dev_idp_key = stores->dev_idp_key;
  m->oidc = std::make_unique<OidcVerifier>();
  // The lambda captures its own copy of the dev key, so the provider's key list does not depend on
  // the module's field.
  auto dev_keys = [k = m->dev_idp_key] { return std::vector<Jwk>{public_jwk(k)}; };
  // Any value other than "off", the default "auto" included, enables the development provider.
  m->dev_idp_enabled = m->settings.dev_idp != "off";
  // A configured client id registers the real provider under this id. Otherwise, with the
  // development provider on, the same id is bound to the development issuer with the project id as
  // audience, so tokens signed with dev_idp_key verify as that provider's. With neither, no entry
  // is added.
  if (!m->settings.google_client_id.empty()) {
    m->oidc->add_provider({"google.com",
                           {"https://accounts.google.com", "accounts.google.com"},
                           {m->settings.google_client_id},
                           "https://www.googleapis.com/oauth2/v3/certs",
                           {}});
  } else if (m->dev_idp_enabled) {
    m->oidc->add_provider({"google.com", {kDevIdpIssuer}, {m->settings.project_id}, "", dev_keys});
  }
  // The same choice for apple.com.
  if (!m->settings.apple_client_id.empty()) {
    m->oidc->add_provider({"apple.com",
                           {"https://appleid.apple.com"},
                           {m->settings.apple_client_id},
                           "https://appleid.apple.com/auth/keys",
                           {}});
  } else if (m->dev_idp_enabled) {
    m->oidc->add_provider({"apple.com", {kDevIdpIssuer}, {m->settings.project_id}, "", dev_keys});
  }
  if (!m->settings.smtp.url.empty()) {
    m->mailer = make_smtp_mailer(m->settings.smtp, log);
  } else {
    m->mailer = make_outbox_mailer(fs::path(data_dir) / "outbox", log);
  }
  AuthSettings as;
  as.public_origin = std::move(public_origin);
  as.reveal_unknown_accounts = m->settings.reveal_unknown_accounts;
  as.signup_limit = m->settings.signup_limit;
  // AuthService is given the store, token service, verifier and mailer that m owns, the settings
  // and a copy of the throttle factory.
  m->service = std::make_unique<AuthService>(
      *m->store, *m->tokens, *m->oidc, *m->mailer, as, [] { return static_cast<int64_t>(std::time(nullptr)); }, log,
      stores->throttles);
  return m;
}

}  // namespace uvo::auth
