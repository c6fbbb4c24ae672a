/*
 * Unit tests for jwt.cc: an EdDSA sign, parse and verify round trip with two forgeries, refusal of
 * malformed compact tokens, RS256 verification with the algorithm bound to the key type, and a
 * JWKS round trip that skips unknown key types. RSA keys come from the test helper
 * testing::RsaKey.
 */
#include "uvo/auth/jwt.h"

#include <gtest/gtest.h>

#include "test_keys.h"
#include "uvo/auth/crypto.h"

namespace uvo::auth {
namespace {

// Replaces the payload of a compact token, keeping header and signature.
std::string with_payload(const std::string& token, const boost::json::object& payload) {
  // Assumes a token with at least two dots; header and signature are kept, so only the payload
  // bytes differ from what was signed.
  auto d1 = token.find('.');
  auto d2 = token.find('.', d1 + 1);
  return token.substr(0, d1 + 1) + base64url_encode(boost::json::serialize(payload)) + token.substr(d2);
}

TEST(Jwt, EdDsaRoundTripAndTampering) {
  SigningKey key = generate_signing_key();
  boost::json::object claims{{"sub", "u1"}, {"n", 1}};
  std::string token = sign_jwt(key, claims);
  auto jwt = parse_jwt(token);
  ASSERT_TRUE(jwt.ok());
  EXPECT_EQ(jwt->header.at("alg").as_string(), "EdDSA");
  EXPECT_EQ(jwt->header.at("kid").as_string(), key.kid);
  EXPECT_EQ(jwt->payload.at("sub").as_string(), "u1");
  EXPECT_TRUE(verify_jwt_signature(*jwt, public_jwk(key)));

  struct Case {
    const char* name;
    std::string token;
  };
  SigningKey other = generate_signing_key();
  // Both forgeries still parse, so their rejection has to come from signature checking, not from
  // parse_jwt.
  const Case forged[] = {
      {"changed payload", with_payload(token, {{"sub", "u2"}, {"n", 1}})},
      {"other key", sign_jwt(other, claims)},
  };
  for (const auto& c : forged) {
    auto j = parse_jwt(c.token);
    ASSERT_TRUE(j.ok()) << c.name;
    EXPECT_FALSE(verify_jwt_signature(*j, public_jwk(key))) << c.name;
  }
}

TEST(Jwt, MalformedTokensAreRefused) {
  // The empty, two-part and four-part strings fail the three-part check; every other entry must be
  // refused as well.
  for (const char* bad : {"", "a.b", "a.b.c.d", "!!.e30.AA", "e30.e30", "bm90IGpzb24.e30.AA", "W10.e30.AA"}) {
    EXPECT_FALSE(parse_jwt(bad).ok()) << bad;
  }
}

TEST(Jwt, Rs256VerifiesWithRsaJwkAndAlgorithmMustMatchKeyType) {
  testing::RsaKey rsa("r1");
  std::string token = rsa.sign({{"sub", "x"}});
  auto jwt = parse_jwt(token);
  ASSERT_TRUE(jwt.ok());
  EXPECT_TRUE(verify_jwt_signature(*jwt, rsa.jwk()));
  // The same signature presented with another algorithm name must not verify.
  auto relabelled = *jwt;
  relabelled.header["alg"] = "EdDSA";
  EXPECT_FALSE(verify_jwt_signature(relabelled, rsa.jwk()));
  relabelled.header["alg"] = "none";
  EXPECT_FALSE(verify_jwt_signature(relabelled, rsa.jwk()));
  // A fresh key with the same kid: a matching kid alone must not let the signature verify.
  testing::RsaKey other("r1");
  EXPECT_FALSE(verify_jwt_signature(*jwt, other.jwk()));
}

TEST(Jwks, SerialisesAndParsesBothKeyTypes) {
  SigningKey ed = generate_signing_key();
  testing::RsaKey rsa("rsa-kid");
  auto doc = jwks_json({public_jwk(ed), rsa.jwk()});
  // An unknown key type in the document is skipped, not fatal.
  doc["keys"].as_array().push_back(boost::json::object{{"kty", "EC"}, {"kid", "ec"}});
  auto keys = parse_jwks(boost::json::serialize(doc));
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[0].kid, ed.kid);
  EXPECT_EQ((*keys)[0].x, ed.public_key);
  EXPECT_EQ((*keys)[1].n, rsa.jwk().n);
  EXPECT_FALSE(parse_jwks("{\"nokeys\":1}").ok());
  EXPECT_FALSE(parse_jwks("not json").ok());
}

}  // namespace
}  // namespace uvo::auth
