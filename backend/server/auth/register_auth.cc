// Plugs the auth module into the server: opens it on the data folder, installs the ID-token verifier,
// registers the endpoints, and tells the other modules when an account is deleted.
#include <iostream>

#include "uvo/auth/module.h"
#include "uvo/backend/services.h"

namespace uvo::auth {

void add_dev_idp_routes(AuthModule& m, const backend::Config& config, backend::Router& router);

namespace {

// Prefixes each message with "auth: ", and std::endl flushes it at once.
void log_line(const std::string& line) { std::clog << "auth: " << line << std::endl; }

}  // namespace
}  // namespace uvo::auth

namespace uvo::backend {

Status register_auth(Services& services) {
  using namespace uvo::auth;
  const Config& config = *services.config;
  auto opened = open_auth_module(config.data_dir, settings_from(config), log_line,
                                 [&config] { return "http://" + config.host + ":" + std::to_string(config.port); });
  // An open failure is reported as kUnavailable, with the module's message prefixed.
  if (!opened.ok()) return error(Code::kUnavailable, "auth: " + opened.status().message);
  std::shared_ptr<AuthModule> module = std::move(opened.value());
  // The lambdas below capture m by reference, so the module has to outlive them; the owning
  // pointer is handed to services.keep for that.
  services.keep(module);
  AuthModule& m = *module;

  // A failed verification becomes kUnauthenticated carrying the service's message. A good one is
  // copied field by field into a signed-in Caller.
  services.set_token_verifier([&m](std::string_view token) -> Result<Caller> {
    auto claims = m.service->verify_id_token(std::string(token));
    if (!claims.ok()) return error(Code::kUnauthenticated, claims.status().message);
    Caller c;
    c.signed_in = true;
    c.uid = claims->uid;
    c.email = claims->email;
    c.email_verified = claims->email_verified;
    c.sign_in_provider = claims->provider;
    c.token_issued_at = claims->iat;
    c.token_expires_at = claims->exp;
    return c;
  });
  AccountChecker checker;
  // still_valid passes the token's issue time, so the service can judge whether a token issued
  // then is still accepted for this account.
  checker.still_valid = [&m](const Caller& caller) {
    return m.service->check_account(caller.uid, caller.token_issued_at);
  };
  checker.generation = [&m] { return m.store->change_generation(); };
  services.set_account_checker(std::move(checker));

  // Each module that keeps an account's data removes it through its account-deleted hook.
  m.service->on_account_deleted(services.account_deleted);

  services.active_account_email = [&m](const std::string& uid) -> std::string {
    auto account = m.store->by_uid(uid);
    // Unknown or disabled accounts give an empty string.
    return account && !account->disabled ? account->email : std::string();
  };
  services.send_mail = [&m](const std::string& to, const std::string& subject, const std::string& body) -> Status {
    // Sending reports kUnavailable when no mailer is configured, and on any mailer error.
    if (!m.mailer) return uvo::backend::error(uvo::backend::Code::kUnavailable, "no mail path is configured");
    auto sent = m.mailer->send(Mail{to, subject, body, ""});
    if (!sent.ok()) return uvo::backend::error(uvo::backend::Code::kUnavailable, sent.message);
    return Status::Ok();
  };

  add_auth_routes(m, config, *services.router);
  add_dev_idp_routes(m, config, *services.router);
  return Status::Ok();
}

}  // namespace uvo::backend
