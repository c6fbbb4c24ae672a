/*
 * Checks that the feed key is created once with owner-only permissions, and that tokens are
 * repeatable, URL-safe and change with the key, the uid and the nonce.
 */
#include "uvo/calendar/feed_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace uvo::calendar {
namespace {

TEST(FeedToken, KeyIsMadeOnceAndKeptPrivate) {
  char dir[] = "/tmp/uvo-calendar-key-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/calendar-feed-key";
  auto first = load_or_create_feed_key(file);
  // The second call must read the existing file rather than make a new key, so both byte strings
  // match.
  auto second = load_or_create_feed_key(file);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->bytes, second->bytes);
  EXPECT_EQ(first->bytes.size(), 32u);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
}

TEST(FeedToken, TokensAreUrlSafeAndChangeWithTheNonceUserAndKey) {
  // Fixed 32-byte keys bypass the key file, so only token derivation is exercised.
  FeedKey key{std::string(32, 'k')}, other_key{std::string(32, 'o')};
  const std::string nonce = new_feed_nonce();
  const std::string token = feed_token(key, "u1", nonce);
  EXPECT_TRUE(well_formed_token(token)) << token;
  EXPECT_EQ(token, feed_token(key, "u1", nonce));
  EXPECT_NE(token, feed_token(key, "u1", new_feed_nonce()));
  EXPECT_NE(token, feed_token(key, "u2", nonce));
  EXPECT_NE(token, feed_token(other_key, "u1", nonce));
  EXPECT_NE(token_digest(token), token);
  EXPECT_EQ(token_digest(token).size(), 64u);
  // Covers empty and short input, path characters, a trailing '=' pad, and an all-letter string of
  // the wrong length, so length and alphabet are each checked.
  for (const char* bad : {"", "short", "../../etc/passwd", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa=",
                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
    EXPECT_FALSE(well_formed_token(bad)) << bad;
}

}  // namespace
}  // namespace uvo::calendar
