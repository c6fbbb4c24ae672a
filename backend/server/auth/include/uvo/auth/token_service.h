#pragma once
// The server's own ID tokens: short-lived EdDSA JWTs naming the signed-in account.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/auth/account_store.h"
#include "uvo/auth/jwt.h"
#include "uvo/auth/signing_key.h"
#include "uvo/backend/status.h"

namespace uvo::auth {

// What a verified ID token says.
struct TokenClaims {
  std::string uid;
  std::string email;
  bool email_verified = false;
  std::string name;
  std::string picture;
  std::string provider;  // firebase.sign_in_provider: "password", "google.com", "apple.com"
  int64_t auth_time = 0;
  int64_t iat = 0;
  int64_t exp = 0;
};

class TokenService {
 public:
  // Tokens are signed with `key` for the audience `project_id` and live `ttl_s` seconds.
  TokenService(SigningKey key, std::string project_id, int64_t ttl_s = 3600);

  // The issuer claim of every token: "https://securetoken.uvo.local/<project id>".
  const std::string& issuer() const { return issuer_; }
  const std::string& project_id() const { return project_id_; }
  int64_t ttl() const { return ttl_; }

  // A fresh ID token for `account`, signed in through `provider` at `auth_time`, issued at `now`.
  std::string issue(const Account& account, const std::string& provider, int64_t auth_time, int64_t now) const;

  // Checks signature, algorithm, key id, issuer, audience, subject, issue and expiry times at `now`.
  backend::Result<TokenClaims> verify(std::string_view token, int64_t now) const;

  // The public keys as JWKs (published at /v1/auth/jwks).
  std::vector<Jwk> public_keys() const { return {public_jwk(key_)}; }

 private:
  SigningKey key_;
  std::string project_id_;
  std::string issuer_;
  int64_t ttl_;
};

}  // namespace uvo::auth
