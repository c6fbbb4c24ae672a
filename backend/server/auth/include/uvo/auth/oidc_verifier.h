#pragma once
// Verifies ID tokens of outside identity providers (Google, Apple, the development provider) against
// the keys each issuer publishes (JWKS).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/auth/jwt.h"
#include "uvo/backend/status.h"

namespace uvo::auth {

// One trusted provider.
struct IdpConfig {
  std::string provider_id;                       // "google.com" or "apple.com"
  std::vector<std::string> issuers;              // accepted "iss" values
  std::vector<std::string> audiences;            // accepted "aud" values (client ids)
  std::string jwks_url;                          // where the keys are fetched (HTTPS); empty when `local_keys` is set
  std::function<std::vector<Jwk>()> local_keys;  // keys held in this process (the development provider)
};

// What a verified provider token says about the person.
struct IdpClaims {
  std::string provider_id;
  std::string subject;
  std::string email;
  bool email_verified = false;
  std::string name;
  std::string picture;
};

// Fetches a URL's body; the default uses libcurl over HTTPS.
using HttpGet = std::function<backend::Result<std::string>(const std::string& url)>;

class OidcVerifier {
 public:
  explicit OidcVerifier(HttpGet get = {});

  // Trusts `config` for its provider id (replacing an earlier entry).
  void add_provider(IdpConfig config);
  // True when a provider with this id is trusted.
  bool has_provider(const std::string& provider_id);

  // Verifies `id_token` as one of `provider_id`'s at time `now`: algorithm, key, signature, issuer,
  // audience, expiry and subject.
  backend::Result<IdpClaims> verify(const std::string& provider_id, std::string_view id_token, int64_t now);

 private:
  backend::Result<std::vector<Jwk>> keys_for(const IdpConfig& cfg, const std::string& kid, int64_t now);
  struct Cache {
    std::vector<Jwk> keys;
    int64_t fetched_at = 0;
  };
  std::mutex mu_;
  std::map<std::string, IdpConfig> providers_;
  std::map<std::string, Cache> cache_;
  HttpGet get_;
};

// The libcurl-based HttpGet (HTTPS only, 10 s time-out, 1 MiB cap).
backend::Result<std::string> https_get(const std::string& url);

}  // namespace uvo::auth
