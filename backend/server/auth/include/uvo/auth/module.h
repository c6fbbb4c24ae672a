#pragma once
// The auth module as the server runs it: its parts built from the server's settings, its HTTP
// endpoints, the development identity provider, and the hooks other modules attach to.
#include <functional>
#include <memory>
#include <string>

#include "uvo/auth/auth_service.h"
#include "uvo/backend/router.h"
#include "uvo/backend/services.h"

namespace uvo::auth {

// Settings read from the environment (the server's flags cover the shared ones).
struct ModuleSettings {
  std::string project_id = "uvo-studio-local";  // UVO_PROJECT_ID: the audience of ID tokens
  std::string public_url;                       // UVO_PUBLIC_URL: origin used in mailed links
  std::string google_client_id;                 // UVO_GOOGLE_CLIENT_ID: use Google's issuer instead of the dev provider
  std::string apple_client_id;                  // UVO_APPLE_CLIENT_ID: use Apple's issuer instead of the dev provider
  std::string dev_idp = "auto";                 // UVO_DEV_IDP: "auto" (loopback clients only), "on", "off"
  bool reveal_unknown_accounts = false;         // UVO_REVEAL_UNKNOWN_ACCOUNTS=1
  SmtpSettings smtp;                            // UVO_SMTP_URL, UVO_SMTP_USERNAME, UVO_SMTP_PASSWORD, UVO_SMTP_FROM
};

// Reads ModuleSettings from the environment.
ModuleSettings settings_from_env();

// Everything the auth module owns, for one data folder.
struct AuthModule {
  ModuleSettings settings;
  std::string data_dir;
  std::unique_ptr<AccountStore> store;
  std::unique_ptr<TokenService> tokens;
  std::unique_ptr<OidcVerifier> oidc;
  std::unique_ptr<Mailer> mailer;
  std::unique_ptr<AuthService> service;
  SigningKey dev_idp_key;
  bool dev_idp_enabled = false;
};

// Opens the store and keys under `data_dir` and builds the service; `log` receives log lines.
Result<std::unique_ptr<AuthModule>> open_auth_module(const std::string& data_dir, ModuleSettings settings,
                                                     LogFn log, std::function<std::string()> public_origin);

// The issuer of the development identity provider's ID tokens.
inline constexpr const char* kDevIdpIssuer = "https://dev-idp.uvo.local";

// Registers the /v1/auth/ endpoints and the pages under /__/ on `router`.
void add_auth_routes(AuthModule& module, const backend::Config& config, backend::Router& router);

// The running server's auth module (after register_auth), or nullptr.
AuthModule* running_auth_module();

// Adds a hook run with the uid after an account is deleted (other modules remove their data).
void add_account_deleted_hook(std::function<void(const std::string& uid)> hook);

// The entry of `uvo-backend users <command> [--data-dir DIR]` (argv[0] is "users"); the data folder
// defaults to UVO_DATA_DIR, else $XDG_DATA_HOME/uvo-studio. Returns the process exit status.
int users_main(int argc, const char* const* argv);

// Runs `uvo-backend users ...`: list | disable <email> | enable <email> | set-password <email> (password
// on standard input). Returns the process exit status.
int run_users_command(const std::string& data_dir, int argc, const char* const* argv);

}  // namespace uvo::auth
