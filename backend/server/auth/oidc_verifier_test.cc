/*
 * Table test of verify against two providers. google.com gets its JWKS from a fake fetcher that
 * counts calls. apple.com uses a local EdDSA key. Each case signs modified claims and states
 * whether verification should pass. One valid token's claims are then checked, and the fetch count
 * shows the keys were cached.
 */
#include "uvo/auth/oidc_verifier.h"

#include <gtest/gtest.h>

#include "test_keys.h"

namespace uvo::auth {

using backend::Result;
namespace {

// Fixed verification time; google_claims puts iat 5 s before it and exp an hour after.
constexpr int64_t kTime = 1'800'000'000;

boost::json::object google_claims() {
  return {{"iss", "https://accounts.google.com"},
          {"aud", "client-1.apps.example"},
          {"sub", "1098"},
          {"email", "Ann@Example.com"},
          {"email_verified", true},
          {"name", "Ann"},
          {"picture", "https://p/ann.png"},
          {"iat", kTime - 5},
          {"exp", kTime + 3600}};
}

TEST(OidcVerifier, VerifiesProviderTokensAgainstTheFetchedJwks) {
  testing::RsaKey google_key("g1");
  // Shares the kid g1, so the key lookup succeeds and only the signature check can reject its
  // tokens.
  testing::RsaKey stranger("g1");  // same key id, different key
  SigningKey dev = generate_signing_key();
  int fetches = 0;
  OidcVerifier v([&](const std::string& url) -> Result<std::string> {
    ++fetches;
    EXPECT_EQ(url, "https://www.googleapis.com/oauth2/v3/certs");
    return boost::json::serialize(jwks_json({google_key.jwk()}));
  });
  v.add_provider({"google.com",
                  {"https://accounts.google.com", "accounts.google.com"},
                  {"client-1.apps.example"},
                  "https://www.googleapis.com/oauth2/v3/certs",
                  {}});
  // An empty JWKS URL plus a local_keys callback means this provider never calls the fetcher.
  v.add_provider(
      {"apple.com", {"https://dev-idp.uvo.local"}, {"proj"}, "", [&] { return std::vector<Jwk>{public_jwk(dev)}; }});

  auto modified = [](std::function<void(boost::json::object&)> f) {
    auto c = google_claims();
    f(c);
    return c;
  };
  struct Case {
    const char* name;
    std::string provider;
    std::string token;
    bool ok;
  };
  const Case cases[] = {
      {"valid", "google.com", google_key.sign(google_claims()), true},
      {"audience list", "google.com", google_key.sign(modified([](auto& c) {
         // An array audience passes when any one element matches.
         c["aud"] = boost::json::array{"x", "client-1.apps.example"};
       })),
       true},
      {"wrong audience", "google.com", google_key.sign(modified([](auto& c) { c["aud"] = "other"; })), false},
      {"wrong issuer", "google.com", google_key.sign(modified([](auto& c) { c["iss"] = "https://evil"; })), false},
      {"expired", "google.com", google_key.sign(modified([](auto& c) { c["exp"] = kTime - 1; })), false},
      {"no subject", "google.com", google_key.sign(modified([](auto& c) { c.erase("sub"); })), false},
      {"forged signature", "google.com", stranger.sign(google_claims()), false},
      {"HS256", "google.com", google_key.sign(google_claims(), "HS256"), false},
      {"unknown provider", "github.com", google_key.sign(google_claims()), false},
      {"EdDSA local key", "apple.com", sign_jwt(dev, modified([](auto& c) {
                                                  c["iss"] = "https://dev-idp.uvo.local";
                                                  c["aud"] = "proj";
                                                  // The string form of the flag, which truthy accepts.
                                                  c["email_verified"] = "true";
                                                })),
       true},
  };
  for (const auto& c : cases) {
    auto r = v.verify(c.provider, c.token, kTime);
    EXPECT_EQ(r.ok(), c.ok) << c.name << ": " << (r.ok() ? "" : r.status().message);
  }
  auto r = v.verify("google.com", google_key.sign(google_claims()), kTime);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->subject, "1098");
  EXPECT_EQ(r->email, "ann@example.com");
  EXPECT_TRUE(r->email_verified);
  EXPECT_EQ(r->name, "Ann");
  // A single fetch covers every google.com case, because each token carries kid g1 and the clock
  // never moves. The HS256 and unknown-provider cases stop before any key lookup.
  EXPECT_EQ(fetches, 1);  // the keys are cached between verifications
}

}  // namespace
}  // namespace uvo::auth
