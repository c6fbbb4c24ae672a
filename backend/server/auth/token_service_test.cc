/*
 * Checks that an issued token round-trips its claims, and that verify refuses each kind of bad
 * token with the expected reason and an HTTP 401.
 */
#include "uvo/auth/token_service.h"

#include <gtest/gtest.h>

namespace uvo::auth {
namespace {

// A fixed time keeps the results independent of the real clock.
constexpr int64_t kNow = 1'800'000'000;

Account sample_account() {
  Account a;
  a.uid = "uid123";
  a.email = "ann@example.com";
  a.display_name = "Ann Lee";
  a.photo_url = "http://x/p.png";
  return a;
}

TEST(TokenService, IssuedTokenCarriesTheClaims) {
  // No ttl is given, so the exp check below pins the default at 3600 seconds.
  TokenService tokens(generate_signing_key(), "proj-1");
  std::string t = tokens.issue(sample_account(), "password", kNow - 10, kNow);
  // Verified one second after issue, well inside the token's life.
  auto claims = tokens.verify(t, kNow + 1);
  ASSERT_TRUE(claims.ok()) << claims.status().message;
  EXPECT_EQ(claims->uid, "uid123");
  EXPECT_EQ(claims->email, "ann@example.com");
  EXPECT_EQ(claims->name, "Ann Lee");
  EXPECT_EQ(claims->picture, "http://x/p.png");
  EXPECT_EQ(claims->provider, "password");
  EXPECT_EQ(claims->auth_time, kNow - 10);
  EXPECT_EQ(claims->iat, kNow);
  EXPECT_EQ(claims->exp, kNow + 3600);
  auto jwt = parse_jwt(t);
  EXPECT_EQ(jwt->payload.at("aud").as_string(), "proj-1");
  EXPECT_EQ(jwt->payload.at("iss").as_string(), "https://securetoken.uvo.local/proj-1");
}

TEST(TokenService, RefusesBadTokens) {
  SigningKey key = generate_signing_key();
  // other_project shares the key but not the audience; other_key shares the project but has its
  // own random kid.
  TokenService tokens(key, "proj-1");
  TokenService other_project(key, "proj-2");
  TokenService other_key(generate_signing_key(), "proj-1");
  // A token signed with the right key but claiming another issuer.
  boost::json::object wrong_iss{
      {"iss", "https://evil"}, {"aud", "proj-1"}, {"sub", "u"}, {"iat", kNow}, {"exp", kNow + 100}};
  // Right issuer and audience, so only the missing sub can fail it.
  boost::json::object no_sub{{"iss", tokens.issuer()}, {"aud", "proj-1"}, {"iat", kNow}, {"exp", kNow + 100}};
  struct Case {
    const char* name;
    std::string token;
    int64_t at;
    const char* code;
  };
  // The expired case is checked at exactly kNow+3600, where exp equals now. The future token's iat
  // of kNow+1000 exceeds the 300-second allowance. other_key fails at the kid check, and the
  // unsigned case has an empty signature part.
  const Case cases[] = {
      {"expired", tokens.issue(sample_account(), "password", kNow, kNow), kNow + 3600, "auth/id-token-expired"},
      {"other audience", other_project.issue(sample_account(), "password", kNow, kNow), kNow, "auth/invalid-id-token"},
      {"other key", other_key.issue(sample_account(), "password", kNow, kNow), kNow, "auth/invalid-id-token"},
      {"wrong issuer", sign_jwt(key, wrong_iss), kNow, "auth/invalid-id-token"},
      {"no subject", sign_jwt(key, no_sub), kNow, "auth/invalid-id-token"},
      {"from the future", tokens.issue(sample_account(), "password", kNow + 1000, kNow + 1000), kNow,
       "auth/invalid-id-token"},
      {"garbage", "abc.def.ghi", kNow, "auth/invalid-id-token"},
      {"unsigned", "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.", kNow, "auth/invalid-id-token"},
  };
  for (const auto& c : cases) {
    auto r = tokens.verify(c.token, c.at);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.status().reason, c.code) << c.name;
    // Each refusal carries kUnauthenticated, which maps to HTTP 401.
    EXPECT_EQ(backend::code_http_status(r.status().code), 401) << c.name;
  }
}

}  // namespace
}  // namespace uvo::auth
