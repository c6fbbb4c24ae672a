#pragma once
// The auth module as the server runs it: its parts built from the server's settings, its HTTP
// endpoints, the development identity provider and the operator commands.
#include <functional>
#include <memory>
#include <string>

#include "uvo/auth/auth_service.h"
#include "uvo/backend/router.h"
#include "uvo/backend/services.h"

namespace uvo::auth {

// The module's settings (flags with environment variables, declared in options.cc).
struct ModuleSettings {
  std::string project_id = "uvo-studio-local";  // UVO_PROJECT_ID: the audience of ID tokens
  std::string public_url;                       // UVO_PUBLIC_URL: origin used in mailed links
  std::string google_client_id;                 // UVO_GOOGLE_CLIENT_ID: use Google's issuer instead of the dev provider
  std::string apple_client_id;                  // UVO_APPLE_CLIENT_ID: use Apple's issuer instead of the dev provider
  std::string dev_idp = "auto";                 // UVO_DEV_IDP: "auto" (loopback clients only), "on", "off"
  bool reveal_unknown_accounts = false;         // UVO_REVEAL_UNKNOWN_ACCOUNTS=1
  SmtpSettings smtp;                            // UVO_SMTP_URL, UVO_SMTP_USERNAME, UVO_SMTP_PASSWORD, UVO_SMTP_FROM
  int signup_limit = 30;                        // UVO_SIGNUP_LIMIT: sign-ups from one address in ten minutes
  std::string database;                         // UVO_DATABASE: a postgresql:// address keeps everything there
  std::string key_secret;                       // UVO_KEY_SECRET: seals the signing keys kept in the database
};

// The module's settings from the server's configuration.
ModuleSettings settings_from(const backend::Config& config);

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

// Opens the store, throttles and keys (under `data_dir`, or in the shared database when the settings name
// one) and builds the service; `log` receives log lines.
backend::Result<std::unique_ptr<AuthModule>> open_auth_module(const std::string& data_dir, ModuleSettings settings,
                                                              LogFn log, std::function<std::string()> public_origin);

// The issuer of the development identity provider's ID tokens.
inline constexpr const char* kDevIdpIssuer = "https://dev-idp.uvo.local";

// Registers the /v1/auth/ endpoints and the pages under /__/ on `router`.
void add_auth_routes(AuthModule& module, const backend::Config& config, backend::Router& router);

// Runs `uvo-backend users <command> [<email>]` on the configuration's data folder: list | disable |
// enable | verify | set-password (the password on standard input). Returns the process exit status.
int run_users_command(const backend::Config& config, const std::string& command, const std::string& email);

}  // namespace uvo::auth
