/*
 * Checks ID tokens from configured OpenID Connect providers. verify copies the provider's config,
 * parses the JWT, allows only RS256 or EdDSA, gets keys through keys_for, and checks the
 * signature. It then checks issuer, audience, expiry and issue time, and builds IdpClaims.
 * keys_for takes keys from a provider's local_keys callback, or fetches its JWKS through the
 * injected HttpGet and caches the set per provider. One mutex guards providers_ and cache_, and it
 * is never held across a fetch or a signature check.
 */
#include "uvo/auth/oidc_verifier.h"

#include "uvo/backend/http_client.h"

#include <algorithm>

namespace uvo::auth {

using backend::Result;
using backend::Status;
namespace {

// Every claim or signature failure in verify leaves as kInvalidArgument with the
// auth/invalid-credential reason; only the message differs.
Status invalid_credential(const std::string& why) {
  return backend::error(backend::Code::kInvalidArgument, why, "auth/invalid-credential");
}

// A JSON bool counts as is, and a string counts only when it is exactly "true"; missing keys and
// other values, such as "1", are false.
bool truthy(const boost::json::object& o, const char* k) {
  const auto* v = o.if_contains(k);
  if (!v) return false;
  if (v->is_bool()) return v->as_bool();
  if (v->is_string()) return v->as_string() == "true";  // Apple sends "true"
  return false;
}

// aud may be one string or an array; it passes when that string, or any string element, is in the
// allowed list, and fails when aud is absent.
bool audience_ok(const boost::json::object& p, const std::vector<std::string>& allowed) {
  const auto* aud = p.if_contains("aud");
  if (!aud) return false;
  auto ok = [&](const boost::json::value& v) {
    return v.is_string() && std::find(allowed.begin(), allowed.end(), std::string(v.as_string())) != allowed.end();
  };
  if (aud->is_array()) return std::any_of(aud->as_array().begin(), aud->as_array().end(), ok);
  return ok(*aud);
}

constexpr int64_t kCacheSeconds = 3600;
constexpr int64_t kRefetchSeconds = 60;
// Seconds an iat may lie ahead of now, to allow for clock drift between the issuer and this
// server.
constexpr int64_t kIdTokenClockSkew = 300;

}  // namespace

// Transport failures and HTTP statuses of 400 or more both become kUnavailable, so verify reports
// them as a server problem rather than a bad credential. Answers are capped at 1 << 20 = 1,048,576
// bytes.
Result<std::string> https_get(const std::string& url) {
  backend::OutgoingRequest request;
  request.url = url;
  request.protocols = "https";
  request.timeout_ms = 10000;
  request.follow_redirects = false;
  request.max_answer = 1u << 20;
  request.send_user_agent = false;
  auto answer = backend::http_fetch(request);
  if (!answer.ok())
    return backend::error(backend::Code::kUnavailable, "fetching keys failed: " + answer.status().message, "internal");
  if (answer->status >= 400) {
    return backend::error(backend::Code::kUnavailable, "fetching keys failed: HTTP " + std::to_string(answer->status),
                          "internal");
  }
  return std::move(answer->body);
}

OidcVerifier::OidcVerifier(HttpGet get) : get_(get ? std::move(get) : HttpGet(https_get)) {}

// Drops the provider's cached keys so that a changed jwks_url takes effect on the next
// verification.
void OidcVerifier::add_provider(IdpConfig config) {
  std::lock_guard lock(mu_);
  cache_.erase(config.provider_id);
  providers_[config.provider_id] = std::move(config);
}

bool OidcVerifier::has_provider(const std::string& provider_id) {
  std::lock_guard lock(mu_);
  return providers_.count(provider_id) != 0;
}

// Worked case with fetched_at = 1000. At now = 1030 the cached set is returned even without kid,
// since an unknown kid refetches at most once a minute. At now = 1100 a known kid is served from
// cache, but an unknown one refetches. At now = 4600 the set is 3600 s old, so it is stale and
// always refetched. Fetch or parse errors are returned, and the old entry stays.
Result<std::vector<Jwk>> OidcVerifier::keys_for(const IdpConfig& cfg, const std::string& kid, int64_t now) {
  if (cfg.local_keys) return cfg.local_keys();
  {
    std::lock_guard lock(mu_);
    auto it = cache_.find(cfg.provider_id);
    if (it != cache_.end()) {
      bool fresh = now - it->second.fetched_at < kCacheSeconds;
      bool has_kid =
          std::any_of(it->second.keys.begin(), it->second.keys.end(), [&](const Jwk& k) { return k.kid == kid; });
      // An unknown key id may mean the issuer rotated its keys: fetch again, at most once a minute.
      if (fresh && (has_kid || now - it->second.fetched_at < kRefetchSeconds)) return it->second.keys;
    }
  }
  auto body = get_(cfg.jwks_url);
  if (!body) return body.status();
  auto keys = parse_jwks(*body);
  if (!keys) return keys.status();
  std::lock_guard lock(mu_);
  cache_[cfg.provider_id] = Cache{*keys, now};
  return keys;
}

// cfg is copied under the lock so the checks below run unlocked on one consistent config, even if
// add_provider replaces it meanwhile.
Result<IdpClaims> OidcVerifier::verify(const std::string& provider_id, std::string_view id_token, int64_t now) {
  IdpConfig cfg;
  {
    std::lock_guard lock(mu_);
    auto it = providers_.find(provider_id);
    if (it == providers_.end())
      return backend::error(backend::Code::kInvalidArgument, "Sign-in with " + provider_id + " is not enabled.",
                            "auth/operation-not-allowed");
    cfg = it->second;
  }
  auto jwt = parse_jwt(id_token);
  if (!jwt) return invalid_credential("The credential is malformed.");
  const std::string alg = claim_string(jwt->header, "alg");
  if (alg != "RS256" && alg != "EdDSA") return invalid_credential("The credential uses an unsupported algorithm.");
  const std::string kid = claim_string(jwt->header, "kid");
  auto keys = keys_for(cfg, kid, now);
  if (!keys) return keys.status();
  auto key = std::find_if(keys->begin(), keys->end(), [&](const Jwk& k) { return k.kid == kid; });
  if (key == keys->end()) return invalid_credential("The credential was signed by an unknown key.");
  if (!verify_jwt_signature(*jwt, *key)) return invalid_credential("The credential's signature is invalid.");
  const auto& p = jwt->payload;
  if (std::find(cfg.issuers.begin(), cfg.issuers.end(), claim_string(p, "iss")) == cfg.issuers.end())
    return invalid_credential("The credential has the wrong issuer.");
  if (!audience_ok(p, cfg.audiences)) return invalid_credential("The credential has the wrong audience.");
  if (claim_int(p, "exp") <= now) return invalid_credential("The credential has expired.");
  // With now = 1000, an iat up to 1300 passes and 1301 is refused.
  if (claim_int(p, "iat") > now + kIdTokenClockSkew) return invalid_credential("The credential is from the future.");
  IdpClaims c;
  c.provider_id = provider_id;
  c.subject = claim_string(p, "sub");
  if (c.subject.empty()) return invalid_credential("The credential has no subject.");
  c.email = claim_string(p, "email");
  std::transform(c.email.begin(), c.email.end(), c.email.begin(), [](unsigned char ch) { return std::tolower(ch); });
  c.email_verified = truthy(p, "email_verified");
  c.name = claim_string(p, "name");
  c.picture = claim_string(p, "picture");
  return c;
}

}  // namespace uvo::auth
