/*
 * Tests Argon2id password hashing: the encoded prefix fixes algorithm and cost, only the exact
 * password verifies, and salting makes two hashes differ.
 */
#include "uvo/auth/password_hash.h"

#include <gtest/gtest.h>

namespace uvo::auth {
namespace {

TEST(PasswordHash, Argon2idAtInteractiveCost) {
  std::string h = hash_password("correct horse");
  // libsodium's interactive level: 64 MiB (m=65536 KiB), 2 passes.
  EXPECT_EQ(h.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << h;
  EXPECT_EQ(h.find("correct horse"), std::string::npos);
}

TEST(PasswordHash, VerifiesOnlyTheSamePassword) {
  std::string h = hash_password("s3cret-pw");
  struct Case {
    const char* attempt;
    bool ok;
  };
  for (auto c : {Case{"s3cret-pw", true}, Case{"s3cret-pW", false}, Case{"", false}, Case{"s3cret-pw ", false}}) {
    EXPECT_EQ(verify_password(h, c.attempt), c.ok) << c.attempt;
  }
  // Malformed encoded input counts as a mismatch, not an error.
  EXPECT_FALSE(verify_password("not a hash", "s3cret-pw"));
}

TEST(PasswordHash, SaltsEachHash) { EXPECT_NE(hash_password("same"), hash_password("same")); }

}  // namespace
}  // namespace uvo::auth
