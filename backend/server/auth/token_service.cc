/*
 * Issues and verifies ID tokens signed with one EdDSA key for one project, with an issuer URL
 * built from the project id. issue places the account's uid, email, name, picture and sign-in
 * provider in the claims, along with the issue, auth and expiry times. verify checks header,
 * signature, issuer, audience, subject and times in that order, and returns the claims it read.
 */
#include "uvo/auth/token_service.h"

namespace uvo::auth {

using backend::Result;
using backend::Status;
namespace {

// Seconds that iat and auth_time may lie ahead of the local clock; expiry gets no such allowance.
constexpr int64_t kClockSkew = 300;

Status invalid(const std::string& why) {
  // Every refusal except expiry shares this reason code.
  return backend::error(backend::Code::kUnauthenticated, why, "auth/invalid-id-token");
}

}  // namespace

TokenService::TokenService(SigningKey key, std::string project_id, int64_t ttl_s)
    : key_(std::move(key)),
      project_id_(std::move(project_id)),
      issuer_("https://securetoken.uvo.local/" + project_id_),
      ttl_(ttl_s) {}

std::string TokenService::issue(const Account& a, const std::string& provider, int64_t auth_time, int64_t now) const {
  boost::json::object identities;
  // Identities hold the email only when the account has one.
  if (!a.email.empty()) identities["email"] = boost::json::array{boost::json::value(a.email)};
  // exp is now plus ttl; with ttl 3600 and now 1800000000, exp is 1800003600.
  boost::json::object claims{
      {"iss", issuer_},
      {"aud", project_id_},
      {"sub", a.uid},
      {"user_id", a.uid},
      {"auth_time", auth_time},
      {"iat", now},
      {"exp", now + ttl_},
      {"email_verified", a.email_verified},
      {"firebase", boost::json::object{{"sign_in_provider", provider}, {"identities", identities}}},
  };
  if (!a.email.empty()) claims["email"] = a.email;
  if (!a.display_name.empty()) claims["name"] = a.display_name;
  if (!a.photo_url.empty()) claims["picture"] = a.photo_url;
  return sign_jwt(key_, claims);
}

Result<TokenClaims> TokenService::verify(std::string_view token, int64_t now) const {
  auto jwt = parse_jwt(token);
  if (!jwt) return invalid("The ID token is malformed.");
  // The algorithm is checked before the signature, so a header naming any other algorithm is
  // refused without verifying.
  if (claim_string(jwt->header, "alg") != "EdDSA") return invalid("The ID token has the wrong algorithm.");
  // Only the one configured key is known, so any other kid is refused.
  if (claim_string(jwt->header, "kid") != key_.kid) return invalid("The ID token was signed by an unknown key.");
  if (!verify_jwt_signature(*jwt, public_jwk(key_))) return invalid("The ID token's signature is invalid.");
  const auto& p = jwt->payload;
  if (claim_string(p, "iss") != issuer_) return invalid("The ID token has the wrong issuer.");
  if (claim_string(p, "aud") != project_id_) return invalid("The ID token has the wrong audience.");
  TokenClaims c;
  c.uid = claim_string(p, "sub");
  // The subject must be 1 to 128 characters.
  if (c.uid.empty() || c.uid.size() > 128) return invalid("The ID token has no subject.");
  c.iat = claim_int(p, "iat");
  c.exp = claim_int(p, "exp");
  c.auth_time = claim_int(p, "auth_time");
  // An exp equal to now is already expired, and expiry gets its own reason.
  if (c.exp <= now)
    return backend::error(backend::Code::kUnauthenticated, "The ID token has expired.", "auth/id-token-expired");
  // E.g. an iat of now+1000 exceeds the 300-second allowance and is refused.
  if (c.iat > now + kClockSkew || c.auth_time > now + kClockSkew) return invalid("The ID token is from the future.");
  c.email = claim_string(p, "email");
  c.name = claim_string(p, "name");
  c.picture = claim_string(p, "picture");
  const auto* ev = p.if_contains("email_verified");
  // Only a JSON true counts; a string "true" does not.
  c.email_verified = ev && ev->is_bool() && ev->as_bool();
  if (const auto* fb = p.if_contains("firebase"); fb && fb->is_object())
    c.provider = claim_string(fb->as_object(), "sign_in_provider");
  return c;
}

}  // namespace uvo::auth
