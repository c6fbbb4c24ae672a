/*
 * Runs sign-up, password and identity-provider sign-in, sessions, refresh tokens, password resets,
 * email verification and operator account changes on top of an AccountStore. Sign-in paths
 * normalize the email, consult the throttles, find or create the account and end in start_session,
 * which records the sign-in time, stores the digest of a new refresh token and issues an ID token.
 * Later requests go through verify_id_token and check_account, which compare the token with the
 * stored account's disabled flag and valid_after. Reset and verification codes share the store's
 * reset records, kept apart by a prefix in the digested key. Every time comes from the injected
 * clock.
 */
#include "uvo/auth/auth_service.h"

#include <cstdlib>

#include <algorithm>
#include <cctype>

#include "uvo/auth/crypto.h"
#include "uvo/auth/password_hash.h"

namespace uvo::auth {

using backend::Code;
using backend::Result;
using backend::Status;
namespace {

// The message shown to clients whenever a throttle refuses a request.
const char kTooMany[] =
    "Access to this account has been temporarily disabled due to many failed login attempts. You can immediately "
    "restore it by resetting your password or you can try again later.";

// An error that clients see as `reason` (e.g. "auth/wrong-password").
Status err(const char* reason, const char* message, Code code = Code::kInvalidArgument) {
  return backend::error(code, message, reason);
}

Status invalid_email() { return err("auth/invalid-email", "The email address is badly formatted."); }
Status disabled() {
  return err("auth/user-disabled", "This account has been disabled by an administrator.", Code::kInvalidArgument);
}
// Throttling is reported as kResourceExhausted, unlike the other client errors.
Status too_many() { return err("auth/too-many-requests", kTooMany, Code::kResourceExhausted); }

}  // namespace

// Each throttle is built by the factory from a name, a limit and two further numbers; the signup
// limit comes from settings_.signup_limit when it is positive, otherwise 30. Reading settings_
// here relies on settings_ being declared before signup_throttle_ in the class.
AuthService::AuthService(AccountStore& store, TokenService& tokens, OidcVerifier& oidc, Mailer& mailer,
                         AuthSettings settings, Clock clock, LogFn log, const ThrottleFactory& throttles)
    : store_(store),
      tokens_(tokens),
      oidc_(oidc),
      mailer_(mailer),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      log_(std::move(log)),
      pair_throttle_(throttles({"pair", 5, 900, 900})),
      account_throttle_(throttles({"account", 50, 900, 900})),
      address_throttle_(throttles({"address", 100, 900, 900})),
      signup_throttle_(throttles({"signup", settings_.signup_limit > 0 ? settings_.signup_limit : 30, 600, 600})),
      mail_throttle_(throttles({"mail", 20, 900, 900})) {}

std::string AuthService::normalize_email(const std::string& email) {
  auto b = email.find_first_not_of(" \t\r\n");
  auto e = email.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::string out = email.substr(b, e - b + 1);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  auto at = out.find('@');
  if (out.size() > 254 || at == std::string::npos || at == 0 || at + 1 >= out.size() ||
      out.find('@', at + 1) != std::string::npos)
    return {};
  // Spaces, control bytes, DEL and the listed separators are refused anywhere inside, since
  // trimming only removed them at the ends.
  for (unsigned char c : out)
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"' || c == ',' || c == ';') return {};
  return out;
}

// Empty is checked first so it gets its own reason, and the 4096-byte cap is applied before
// counting.
Status AuthService::check_password_strength(const std::string& password) const {
  if (password.empty()) return err("auth/missing-password", "Please enter a password.");
  if (password.size() > 4096) return err("auth/weak-password", "The password is too long.");
  // Count characters, not bytes, so that "ééé" is three.
  size_t chars = std::count_if(password.begin(), password.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; });
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a ten-byte
  // password of five two-byte characters counts as five.
  if (chars < static_cast<size_t>(settings_.min_password_length))
    return err("auth/weak-password", "Password should be at least 6 characters.");
  return Status::Ok();
}

// last_sign_in_at is written first, so a failed update returns before any refresh token exists.
// The store keeps only the digest of the refresh token, valid for refresh_ttl_s from now; the
// plain token goes to the client alone. providers lists the linked identity providers, with
// "password" first when the account has a password hash.
Result<Session> AuthService::start_session(Account account, const std::string& provider, bool is_new) {
  const int64_t now = clock_();
  account.last_sign_in_at = now;
  if (auto r = store_.update(account); !r.ok()) return r;
  std::string refresh = random_id(48);
  if (auto r = store_.put_refresh(secret_digest(refresh),
                                  RefreshRecord{account.uid, provider, now, now + settings_.refresh_ttl_s});
      !r.ok())
    return r;
  Session s;
  s.id_token = tokens_.issue(account, provider, now, now);
  s.refresh_token = std::move(refresh);
  s.expires_in = tokens_.ttl();
  s.provider = provider;
  s.is_new_user = is_new;
  s.providers = store_.identities_of(account.uid);
  if (!account.password_hash.empty()) s.providers.insert(s.providers.begin(), "password");
  s.account = std::move(account);
  return s;
}

// Malformed addresses and weak passwords are refused before the throttle, so they do not count; a
// well-formed attempt is recorded even if it then fails on a taken address. store_.create refuses
// a taken address as well, which covers another sign-up landing between the lookup and the create.
Result<Session> AuthService::sign_up(const std::string& email_in, const std::string& password,
                                     const std::string& display_name, const std::string& address) {
  std::string email = normalize_email(email_in);
  if (email.empty()) return invalid_email();
  if (auto r = check_password_strength(password); !r.ok()) return r;
  // Every sign-up from one address counts, successful or not.
  const int64_t now = clock_();
  const std::string signup_key = "signup:" + address;
  if (signup_throttle_->blocked(signup_key, now)) return too_many();
  signup_throttle_->record_failure(signup_key, now);
  if (store_.by_email(email)) {
    return err("auth/email-already-in-use", "The email address is already in use by another account.");
  }
  Account a;
  a.uid = random_id(28);
  a.email = email;
  a.password_hash = hash_password(password);
  // Display names are cut to 256 bytes.
  a.display_name = display_name.substr(0, 256);
  a.created_at = clock_();
  if (auto r = store_.create(a); !r.ok()) return r;
  return start_session(std::move(a), "password", true);
}

Result<Session> AuthService::sign_in_with_password(const std::string& email_in, const std::string& password,
                                                   const std::string& address) {
  std::string email = normalize_email(email_in);
  if (email.empty()) return invalid_email();
  if (password.empty()) return err("auth/missing-password", "Please enter a password.");
  const int64_t now = clock_();
  // Failures count per account and client address together (clients on one machine share an address),
  // per account from anywhere (a higher limit), and per address (a higher limit still). Each attempt is
  // reserved before the password is checked, so parallel guesses cannot pass the limits together.
  const std::string pair_key = "pair:" + email + "|" + address;
  const std::string account_key = "account:" + email;
  const std::string address_key = "address:" + address;
  // When a later throttle refuses, the reservations already made are released as not failed, so a
  // refused request never counts as a wrong guess.
  if (!pair_throttle_->begin_attempt(pair_key, now)) return too_many();
  if (!account_throttle_->begin_attempt(account_key, now)) {
    pair_throttle_->end_attempt(pair_key, now, false);
    return too_many();
  }
  if (!address_throttle_->begin_attempt(address_key, now)) {
    pair_throttle_->end_attempt(pair_key, now, false);
    account_throttle_->end_attempt(account_key, now, false);
    return too_many();
  }
  // Releases all three reservations; true counts the attempt as a failure against each limit.
  auto finish = [&](bool failed) {
    pair_throttle_->end_attempt(pair_key, now, failed);
    account_throttle_->end_attempt(account_key, now, failed);
    address_throttle_->end_attempt(address_key, now, failed);
  };
  auto account = store_.by_email(email);
  // An account without a password hash, such as one made through an identity provider, is answered
  // exactly like an unknown address.
  if (!account || account->password_hash.empty()) {
    // Hash anyway so that an unknown address costs as much time as a known one.
    (void)hash_password(password);
    finish(true);
    // reveal_unknown_accounts chooses between precise reasons and one auth/invalid-credential that
    // does not tell whether the address exists.
    if (settings_.reveal_unknown_accounts)
      return err("auth/user-not-found", "There is no account with this email address.");
    return err("auth/invalid-credential", "The email address or password is incorrect.");
  }
  if (!verify_password(account->password_hash, password)) {
    finish(true);
    if (settings_.reveal_unknown_accounts) return err("auth/wrong-password", "The password is incorrect.");
    return err("auth/invalid-credential", "The email address or password is incorrect.");
  }
  // A correct password on a disabled account counts as a success for throttling but still returns
  // auth/user-disabled; the pair counter is cleared only when the session actually starts.
  finish(false);
  if (account->disabled) return disabled();
  pair_throttle_->clear(pair_key);
  return start_session(std::move(*account), "password", false);
}

// Only the address throttle applies here, and only tokens the verifier rejects count against it.
// The account is found by the provider link first, then by the token's email, where an existing
// account is joined only if the provider vouches for the address; otherwise a new account is
// created.
Result<Session> AuthService::sign_in_with_id_token(const std::string& provider_id, const std::string& id_token,
                                                   const std::string& address) {
  const int64_t now = clock_();
  const std::string address_key = "address:" + address;
  if (address_throttle_->blocked(address_key, now)) return too_many();
  auto claims = oidc_.verify(provider_id, id_token, now);
  if (!claims) {
    address_throttle_->record_failure(address_key, now);
    return claims.status();
  }
  auto account = store_.by_identity(provider_id, claims->subject);
  bool is_new = false;
  if (!account && !claims->email.empty()) {
    if (auto by_mail = store_.by_email(claims->email)) {
      if (!claims->email_verified) {
        return err("auth/account-exists-with-different-credential",
                   "An account already exists with the same email address but different sign-in credentials.");
      }
      account = std::move(by_mail);
    }
  }
  if (!account) {
    Account a;
    a.uid = random_id(28);
    a.email = normalize_email(claims->email);
    a.email_verified = claims->email_verified;
    a.display_name = claims->name.substr(0, 256);
    a.photo_url = claims->picture.substr(0, 2048);
    a.created_at = now;
    if (auto r = store_.create(a); !r.ok()) return r;
    account = std::move(a);
    is_new = true;
  }
  // The identity is linked on every sign-in, which also moves a link held by another uid; name and
  // photo are filled only when empty, and email_verified is only ever raised, never lowered.
  if (account->disabled) return disabled();
  if (auto r = store_.link_identity(provider_id, claims->subject, account->uid); !r.ok()) return r;
  if (account->display_name.empty()) account->display_name = claims->name.substr(0, 256);
  if (account->photo_url.empty()) account->photo_url = claims->picture.substr(0, 2048);
  if (claims->email_verified) account->email_verified = true;
  return start_session(std::move(*account), provider_id, is_new);
}

// Returns a new ID token but no new refresh token, and keeps the record's auth_time so the
// original sign-in time stays in the claims. An empty, over-long or unknown token, or a missing
// account, all give auth/user-token-expired; an expired record is deleted as it is found.
Result<Session> AuthService::refresh(const std::string& refresh_token) {
  const Status ended =
      err("auth/user-token-expired", "Your session has ended. Please sign in again.", Code::kInvalidArgument);
  if (refresh_token.empty() || refresh_token.size() > 256) return ended;
  const std::string digest = secret_digest(refresh_token);
  auto rec = store_.get_refresh(digest);
  const int64_t now = clock_();
  if (!rec) return ended;
  if (rec->expires_at <= now) {
    store_.drop_refresh(digest);
    return ended;
  }
  auto account = store_.by_uid(rec->uid);
  if (!account) return ended;
  if (account->disabled) return disabled();
  Session s;
  s.id_token = tokens_.issue(*account, rec->provider, rec->auth_time, now);
  s.expires_in = tokens_.ttl();
  s.provider = rec->provider;
  s.providers = store_.identities_of(account->uid);
  if (!account->password_hash.empty()) s.providers.insert(s.providers.begin(), "password");
  s.account = std::move(*account);
  return s;
}

// Applies the same length bounds as refresh; an unknown token is silently ignored.
void AuthService::revoke(const std::string& refresh_token) {
  if (!refresh_token.empty() && refresh_token.size() <= 256) store_.drop_refresh(secret_digest(refresh_token));
}

// The signature and expiry are checked by TokenService, then the account's current state by
// check_account.
Result<TokenClaims> AuthService::verify_id_token(const std::string& id_token) {
  auto claims = tokens_.verify(id_token, clock_());
  if (!claims) return claims.status();
  if (auto s = check_account(claims->uid, claims->iat); !s.ok()) return s;
  return claims;
}

// A token issued before valid_after is refused: with valid_after 1000, a token with iat 999 is
// rejected and one with iat 1000 passes. All refusals are kUnauthenticated.
Status AuthService::check_account(const std::string& uid, int64_t issued_at) {
  auto account = store_.by_uid(uid);
  if (!account)
    return backend::error(backend::Code::kUnauthenticated, "The account of this token no longer exists.",
                          "auth/user-token-expired");
  if (account->disabled)
    return backend::error(backend::Code::kUnauthenticated, "This account has been disabled by an administrator.",
                          "auth/user-disabled");
  if (issued_at < account->valid_after)
    return backend::error(backend::Code::kUnauthenticated, "This session was ended. Please sign in again.",
                          "auth/user-token-expired");
  return Status::Ok();
}

// Reads the stored account without issuing a token, reporting the provider from the caller's
// claims.
Result<Session> AuthService::lookup(const TokenClaims& caller) {
  auto account = store_.by_uid(caller.uid);
  if (!account) return err("auth/user-not-found", "There is no account for this token.", Code::kNotFound);
  Session s;
  s.provider = caller.provider;
  s.providers = store_.identities_of(account->uid);
  if (!account->password_hash.empty()) s.providers.insert(s.providers.begin(), "password");
  s.account = std::move(*account);
  return s;
}

// Only the fields given are changed, and nothing is written if either exceeds its limit of 256 or
// 2048 bytes. A new ID token keeps the caller's auth_time so the changed profile shows in its
// claims.
Result<Session> AuthService::update_profile(const TokenClaims& caller, const std::optional<std::string>& display_name,
                                            const std::optional<std::string>& photo_url) {
  auto account = store_.by_uid(caller.uid);
  if (!account) return err("auth/user-not-found", "There is no account for this token.", Code::kNotFound);
  if (display_name) {
    if (display_name->size() > 256) return err("auth/invalid-display-name", "The display name is too long.");
    account->display_name = *display_name;
  }
  if (photo_url) {
    if (photo_url->size() > 2048) return err("auth/invalid-photo-url", "The photo address is too long.");
    account->photo_url = *photo_url;
  }
  if (auto r = store_.update(*account); !r.ok()) return r;
  const int64_t now = clock_();
  Session s;
  s.id_token = tokens_.issue(*account, caller.provider, caller.auth_time, now);
  s.expires_in = tokens_.ttl();
  s.provider = caller.provider;
  s.providers = store_.identities_of(account->uid);
  if (!account->password_hash.empty()) s.providers.insert(s.providers.begin(), "password");
  s.account = std::move(*account);
  return s;
}

// Refused when more than recent_login_s has passed since sign-in: with 300, auth_time 1000 and now
// 1301 it is refused, while 1300 is allowed. Deletion hooks run only after the store has removed
// the account.
Status AuthService::delete_account(const TokenClaims& caller) {
  if (clock_() - caller.auth_time > settings_.recent_login_s) {
    return err("auth/requires-recent-login",
               "This operation is sensitive and requires recent authentication. Log in again before retrying this "
               "request.");
  }
  if (!store_.by_uid(caller.uid))
    return err("auth/user-not-found", "There is no account for this token.", Code::kNotFound);
  if (auto r = store_.remove(caller.uid); !r.ok()) return r;
  if (log_) log_("account " + caller.uid + " deleted");
  for (auto& hook : deleted_hooks_) hook(caller.uid);
  return Status::Ok();
}

// Verification codes share the table of reset codes, stored under the digest of this prefix and the code;
// codes are letters and digits, so a code of one kind is never accepted as the other.
namespace {
constexpr std::string_view kVerifyPrefix = "verify:";
}  // namespace

// Requests are throttled per client address, and every well-formed one counts. An unknown address
// returns Ok unless reveal_unknown_accounts is set, so the answer does not tell whether an account
// exists. Only the code's digest is stored; the plain code travels only in the mail link, and when
// link_origin is empty the public origin is used if one is configured.
Status AuthService::send_password_reset(const std::string& email_in, const std::string& address,
                                        const std::string& link_origin) {
  std::string email = normalize_email(email_in);
  if (email.empty()) return invalid_email();
  const int64_t now = clock_();
  const std::string address_key = "reset:" + address;
  if (mail_throttle_->blocked(address_key, now)) return too_many();
  // Every request counts: this stops one address from flooding mailboxes.
  mail_throttle_->record_failure(address_key, now);
  auto account = store_.by_email(email);
  if (!account) {
    if (settings_.reveal_unknown_accounts)
      return err("auth/user-not-found", "There is no account with this email address.");
    return Status::Ok();
  }
  std::string code = random_id(40);
  if (auto r = store_.put_reset(secret_digest(code), ResetRecord{account->uid, now + settings_.reset_ttl_s}); !r.ok())
    return r;
  std::string origin = link_origin;
  if (origin.empty() && settings_.public_origin) origin = settings_.public_origin();
  Mail mail;
  mail.to = email;
  mail.subject = "Reset your password for Uvo Studio";
  mail.link = origin + "/__/auth/action?mode=resetPassword&oobCode=" + code;
  mail.body = "Hello,\n\nFollow this link to reset your Uvo Studio password for your " + email + " account.\n\n" +
              mail.link +
              "\n\nThe link works once and expires in one hour. If you didn't ask to reset your password, you can "
              "ignore this email.\n\nThanks,\n\nYour Uvo Studio team\n";
  return mailer_.send(mail);
}

// Empty or over-long codes are refused before hashing.
std::optional<std::string> AuthService::pending_reset_digest(const std::string& code) {
  if (code.empty() || code.size() > 128) return std::nullopt;
  return secret_digest(code);
}

// Peeks rather than takes, so the code stays usable for the confirmation that follows. A code
// starting with the prefix is refused because "verify:" followed by a verification code digests to
// exactly that verification record's key.
Result<std::string> AuthService::check_reset_code(const std::string& code) {
  auto digest = pending_reset_digest(code);
  auto rec = digest ? store_.peek_reset(*digest) : std::nullopt;
  if (!rec || code.rfind(kVerifyPrefix, 0) == 0)
    return err("auth/invalid-action-code", "The password reset link is invalid or has already been used.");
  if (rec->expires_at <= clock_()) return err("auth/expired-action-code", "The password reset link has expired.");
  auto account = store_.by_uid(rec->uid);
  if (!account) return err("auth/user-not-found", "There is no account for this reset link.");
  return account->email;
}

// The password is checked before take_reset so a weak choice does not use the code up, and the
// prefix is checked before it so a verification record is never consumed here. On success
// valid_after ends older ID tokens, every refresh token is dropped, and the account and
// per-address pair counters for this email are cleared.
Status AuthService::confirm_password_reset(const std::string& code, const std::string& new_password) {
  auto digest = pending_reset_digest(code);
  if (!digest) return err("auth/invalid-action-code", "The password reset link is invalid or has already been used.");
  // Check the password before using the code up, so a weak choice can be corrected.
  if (auto r = check_password_strength(new_password); !r.ok()) return r;
  if (code.rfind(kVerifyPrefix, 0) == 0)
    return err("auth/invalid-action-code", "The password reset link is invalid or has already been used.");
  auto rec = store_.take_reset(*digest);
  if (!rec) return err("auth/invalid-action-code", "The password reset link is invalid or has already been used.");
  const int64_t now = clock_();
  // An expired code has already been deleted by take_reset.
  if (rec->expires_at <= now) return err("auth/expired-action-code", "The password reset link has expired.");
  auto account = store_.by_uid(rec->uid);
  if (!account) return err("auth/user-not-found", "There is no account for this reset link.");
  account->password_hash = hash_password(new_password);
  account->email_verified = true;  // the link reached the mailbox
  account->valid_after = now;
  if (auto r = store_.update(*account); !r.ok()) return r;
  store_.drop_refresh_for(account->uid);
  account_throttle_->clear("account:" + account->email);
  pair_throttle_->clear_prefix("pair:" + account->email + "|");
  if (log_) log_("password reset for account " + account->uid);
  return Status::Ok();
}

// An already verified address returns Ok without sending mail. The mail throttle is keyed per
// account here, apart from the per-address "reset:" keys; the record is stored under the digest of
// the prefix and the code, while the link carries only the code.
Status AuthService::send_email_verification(const TokenClaims& caller, const std::string& link_origin) {
  auto account = store_.by_uid(caller.uid);
  if (!account) return err("auth/user-not-found", "There is no account for this session.");
  if (account->email.empty()) return invalid_email();
  if (account->email_verified) return Status::Ok();
  const int64_t now = clock_();
  const std::string key = "verify:" + account->uid;
  if (mail_throttle_->blocked(key, now)) return too_many();
  mail_throttle_->record_failure(key, now);
  std::string code = random_id(40);
  if (auto r = store_.put_reset(secret_digest(std::string(kVerifyPrefix) + code),
                                ResetRecord{account->uid, now + settings_.reset_ttl_s});
      !r.ok())
    return r;
  std::string origin = link_origin;
  if (origin.empty() && settings_.public_origin) origin = settings_.public_origin();
  Mail mail;
  mail.to = account->email;
  mail.subject = "Verify your email for Uvo Studio";
  mail.link = origin + "/__/auth/action?mode=verifyEmail&oobCode=" + code;
  mail.body = "Hello,\n\nFollow this link to verify your email address " + account->email + " for Uvo Studio.\n\n" +
              mail.link +
              "\n\nThe link works once and expires in one hour. If you didn't ask to verify this address, you can "
              "ignore this email.\n\nThanks,\n\nYour Uvo Studio team\n";
  return mailer_.send(mail);
}

// The prefix is added here, so a submitted code containing ':' could never be a code issued by
// send_email_verification and is refused. An expired code has already been consumed by take_reset.
Result<std::string> AuthService::confirm_email_verification(const std::string& code) {
  auto digest = pending_reset_digest(code);
  if (!digest || code.find(':') != std::string::npos)
    return err("auth/invalid-action-code", "The verification link is invalid or has already been used.");
  auto rec = store_.take_reset(secret_digest(std::string(kVerifyPrefix) + code));
  if (!rec) return err("auth/invalid-action-code", "The verification link is invalid or has already been used.");
  if (rec->expires_at <= clock_()) return err("auth/expired-action-code", "The verification link has expired.");
  auto account = store_.by_uid(rec->uid);
  if (!account) return err("auth/user-not-found", "There is no account for this verification link.");
  account->email_verified = true;
  if (auto r = store_.update(*account); !r.ok()) return r;
  if (log_) log_("email verified for account " + account->uid);
  return account->email;
}

// Operator path: marks the address verified with no code and no sessions ended.
Status AuthService::set_email_verified(const std::string& email_in) {
  auto account = store_.by_email(normalize_email(email_in));
  if (!account) return err("auth/user-not-found", "There is no account with this email address.", Code::kNotFound);
  account->email_verified = true;
  return store_.update(*account);
}

std::vector<Account> AuthService::list_accounts() { return store_.list(); }

// Disabling sets valid_after to now and drops every refresh token, so existing sessions fail at
// their next check; enabling leaves valid_after as it is, so tokens issued before the disable stay
// invalid.
Status AuthService::set_disabled(const std::string& email_in, bool is_disabled) {
  auto account = store_.by_email(normalize_email(email_in));
  if (!account) return err("auth/user-not-found", "There is no account with this email address.", Code::kNotFound);
  account->disabled = is_disabled;
  if (is_disabled) {
    account->valid_after = clock_();
    store_.drop_refresh_for(account->uid);
  }
  return store_.update(*account);
}

// The strength rules apply as for users. Setting a password ends existing sessions and clears the
// per-account sign-in counter but, unlike a reset, leaves email_verified unchanged.
Status AuthService::set_password(const std::string& email_in, const std::string& password) {
  auto account = store_.by_email(normalize_email(email_in));
  if (!account) return err("auth/user-not-found", "There is no account with this email address.", Code::kNotFound);
  if (auto r = check_password_strength(password); !r.ok()) return r;
  account->password_hash = hash_password(password);
  account->valid_after = clock_();
  store_.drop_refresh_for(account->uid);
  account_throttle_->clear("account:" + account->email);
  return store_.update(*account);
}

}  // namespace uvo::auth
