#pragma once
// Every account operation of the authentication service: sign-up, password and provider sign-in,
// token refresh, profile changes, password reset, deletion, and the operator's commands.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uvo/auth/account_store.h"
#include "uvo/auth/mailer.h"
#include "uvo/auth/oidc_verifier.h"
#include "uvo/auth/throttle.h"
#include "uvo/auth/token_service.h"
#include "uvo/backend/status.h"

namespace uvo::auth {

struct AuthSettings {
  // Where the server's pages are reached from a browser (reset links), e.g. "http://127.0.0.1:8790".
  std::function<std::string()> public_origin;
  // When true, sign-in and password reset say whether an address has an account ("auth/user-not-found",
  // "auth/wrong-password"); when false both failures answer "auth/invalid-credential" and a reset of an
  // unknown address answers success without sending mail, so addresses cannot be probed.
  bool reveal_unknown_accounts = false;
  int64_t refresh_ttl_s = 60LL * 24 * 3600;
  int64_t reset_ttl_s = 3600;
  int64_t recent_login_s = 300;
  int min_password_length = 6;
  // Sign-ups allowed from one address in ten minutes.
  int signup_limit = 30;
};

// A signed-in session as the client receives it.
struct Session {
  Account account;
  std::string provider;
  std::string id_token;
  std::string refresh_token;  // empty when only the ID token was renewed
  int64_t expires_in = 0;
  bool is_new_user = false;
  std::vector<std::string> providers;  // every provider linked to the account, "password" included
};

// The current time in seconds since the epoch.
using Clock = std::function<int64_t()>;

class AuthService {
 public:
  AuthService(AccountStore& store, TokenService& tokens, OidcVerifier& oidc, Mailer& mailer, AuthSettings settings,
              Clock clock, LogFn log, const ThrottleFactory& throttles = memory_throttles());

  // Creates a password account and signs it in.
  backend::Result<Session> sign_up(const std::string& email, const std::string& password,
                                   const std::string& display_name, const std::string& address);
  // Signs in with e-mail and password; failures are counted per account and per client address.
  backend::Result<Session> sign_in_with_password(const std::string& email, const std::string& password,
                                                 const std::string& address);
  // Signs in (creating the account on first sight) with an identity provider's ID token.
  backend::Result<Session> sign_in_with_id_token(const std::string& provider_id, const std::string& id_token,
                                                 const std::string& address);
  // A fresh ID token for a refresh token; refused for a disabled, deleted or revoked account.
  backend::Result<Session> refresh(const std::string& refresh_token);
  // Forgets a refresh token (sign-out).
  void revoke(const std::string& refresh_token);

  // Checks an ID token and that its account still exists, is enabled and was not revoked since.
  backend::Result<TokenClaims> verify_id_token(const std::string& id_token);
  // Checks that the account `uid` still exists, is enabled and was not signed out everywhere since
  // `issued_at` (what verify_id_token checks beyond the token itself).
  backend::Status check_account(const std::string& uid, int64_t issued_at);
  // The account behind a verified ID token.
  backend::Result<Session> lookup(const TokenClaims& caller);
  // Sets display name and/or photo address (an empty optional leaves it, an empty string clears it).
  backend::Result<Session> update_profile(const TokenClaims& caller, const std::optional<std::string>& display_name,
                                          const std::optional<std::string>& photo_url);
  // Deletes the caller's account; "auth/requires-recent-login" when it signed in more than 5 minutes ago.
  backend::Status delete_account(const TokenClaims& caller);

  // Mails a single-use, expiring reset link to the account of `email`; the link starts with
  // `link_origin`, or with the configured public origin when that is empty.
  backend::Status send_password_reset(const std::string& email, const std::string& address,
                                      const std::string& link_origin = "");
  // The e-mail address a reset code belongs to, without using the code.
  backend::Result<std::string> check_reset_code(const std::string& code);
  // Sets a new password with a reset code; the code is used up, and every earlier session ends.
  backend::Status confirm_password_reset(const std::string& code, const std::string& new_password);

  // Mails the caller a single-use link (valid one hour) that marks the account's address as verified.
  backend::Status send_email_verification(const TokenClaims& caller, const std::string& link_origin = "");
  // Marks the address of the code's account as verified; the code is used up.
  backend::Result<std::string> confirm_email_verification(const std::string& code);

  // Operator commands.
  std::vector<Account> list_accounts();
  backend::Status set_email_verified(const std::string& email);
  backend::Status set_disabled(const std::string& email, bool disabled);
  backend::Status set_password(const std::string& email, const std::string& password);

  // Called with the uid after an account has been deleted, to remove its data.
  void on_account_deleted(std::function<void(const std::string& uid)> hook) {
    deleted_hooks_.push_back(std::move(hook));
  }

  // Normalises an e-mail address (trimmed, lower-cased); empty when it is not a plausible address.
  static std::string normalize_email(const std::string& email);

 private:
  backend::Result<Session> start_session(Account account, const std::string& provider, bool is_new);
  backend::Status check_password_strength(const std::string& password) const;
  std::optional<std::string> pending_reset_digest(const std::string& code);
  AccountStore& store_;
  TokenService& tokens_;
  OidcVerifier& oidc_;
  Mailer& mailer_;
  AuthSettings settings_;
  Clock clock_;
  LogFn log_;
  std::unique_ptr<Throttle> pair_throttle_;     // one account from one address
  std::unique_ptr<Throttle> account_throttle_;  // one account from anywhere
  std::unique_ptr<Throttle> address_throttle_;  // one address, every account
  std::unique_ptr<Throttle> signup_throttle_;   // new accounts from one address
  std::unique_ptr<Throttle> mail_throttle_;     // reset and verification mails
  std::vector<std::function<void(const std::string&)>> deleted_hooks_;
};

}  // namespace uvo::auth
