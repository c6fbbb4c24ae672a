/*
 * Checks the crypto helpers against fixed vectors and simple properties. It covers base64url round
 * trips and the rejection of foreign characters, the length, alphabet and uniqueness of random
 * IDs, and digest determinism. It also checks that the comparison looks at both length and
 * content.
 */
#include "uvo/auth/crypto.h"

#include <gtest/gtest.h>

#include <set>

namespace uvo::auth {
namespace {

TEST(Base64Url, EncodesAndDecodesKnownVectors) {
  struct Case {
    std::string raw, encoded;
  };
  // RFC 4648 vectors, in the URL-safe alphabet without padding.
  const Case cases[] = {{"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
                        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64url_encode(c.raw), c.encoded) << c.raw;
    auto back = base64url_decode(c.encoded);
    ASSERT_TRUE(back.has_value()) << c.encoded;
    EXPECT_EQ(*back, c.raw);
  }
  // Padded input is accepted as well.
  EXPECT_EQ(base64url_decode("Zg==").value(), "f");
}

TEST(Base64Url, RejectsForeignAlphabet) {
  // '+' and '/' belong to standard base64, not the URL-safe alphabet, and a space or '*' belongs
  // to neither.
  for (const char* bad : {"Zm9v+", "Zm9v/", "Zm 9v", "Z*"}) EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
}

TEST(RandomId, UsesTheAlphabetAndDiffers) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto id = random_id(20);
    ASSERT_EQ(id.size(), 20u);
    for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    seen.insert(id);
  }
  // All 50 IDs are distinct.
  EXPECT_EQ(seen.size(), 50u);
  // The hex helper returns twice as many characters as the count it is given.
  EXPECT_EQ(random_hex(16).size(), 32u);
}

TEST(SecretDigest, IsBlake2b256) {
  // BLAKE2b-256 of the empty input (reference value).
  EXPECT_EQ(secret_digest(""), "0e5053814870cd5e0e3d8e24fd11fd14c6529c24bd11582685f6a0bb2bbfb9de");
  EXPECT_NE(secret_digest("a"), secret_digest("b"));
  EXPECT_EQ(secret_digest("token"), secret_digest("token"));
}

TEST(ConstantTimeEqual, ComparesContentAndLength) {
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  EXPECT_FALSE(constant_time_equal("abc", "abcd"));
}

}  // namespace
}  // namespace uvo::auth
