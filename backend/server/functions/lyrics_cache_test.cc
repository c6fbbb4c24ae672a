/*
 * Checks the lyrics cache against both storage engines. Each parameterized test opens caches on
 * one location, either a SQLite file in a fresh temporary folder or a fresh PostgreSQL database,
 * then stores and finds lyrics by title and artist. Together the tests show three things: entries
 * survive closing and reopening, two caches on one location see each other's writes, and title and
 * artist match regardless of case and surrounding blanks. A separate test shows the cache still
 * storing and finding when its location cannot be opened.
 */
#include "lyrics_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test_cluster.h"

namespace uvo::functions {
namespace {

// Where the cache under test lives: a SQLite file in a temporary folder, or a fresh PostgreSQL database.
using postgres::testing::Engine;

class LyricsCacheTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::kPostgres) {
      pg_ = std::make_unique<postgres::testing::TestDatabase>();
      ASSERT_TRUE(pg_->status().ok()) << pg_->status().message;
      where_ = pg_->url();
    } else {
      // mkdtemp replaces the trailing XXXXXX of dir_ in place, so each fixture holds its own
      // writable copy of the template, and TearDown removes exactly that folder.
      ASSERT_NE(mkdtemp(dir_), nullptr);
      where_ = std::string(dir_) + "/lyrics-cache.sqlite";
    }
  }
  void TearDown() override {
    if (GetParam() == Engine::kFiles) std::filesystem::remove_all(dir_);
  }

  // Sized for the 28-character template plus its terminating NUL.
  char dir_[32] = "/tmp/uvo-lyrics-cache-XXXXXX";
  std::unique_ptr<postgres::testing::TestDatabase> pg_;
  std::string where_;
};

TEST_P(LyricsCacheTest, KeepsLyricsAcrossReopeningAndIgnoresCaseAndBlanks) {
  {
    auto cache = open_lyrics_cache(where_);
    EXPECT_FALSE(cache->find("Yesterday", "The Beatles").has_value());
    cache->store("Yesterday", "The Beatles", "Yesterday, all my troubles");
    cache->store("Blackbird", "", "Blackbird singing");
    // Storing the same title and artist again replaces the earlier lyrics.
    cache->store("Yesterday", "The Beatles", "Yesterday, all my troubles seemed so far away");
  }
  auto reopened = open_lyrics_cache(where_);
  struct Case {
    const char* title;
    const char* artist;
    const char* lyrics;  // nullptr = not cached
  };
  // An empty and a blank artist are one key, but an entry with an artist and one without never
  // match each other.
  const Case cases[] = {
      {"Yesterday", "The Beatles", "Yesterday, all my troubles seemed so far away"},
      {"  yesterday ", "THE BEATLES", "Yesterday, all my troubles seemed so far away"},
      {"Yesterday", "", nullptr},
      {"Blackbird", " ", "Blackbird singing"},
      {"Blackbird", "The Beatles", nullptr},
  };
  for (const auto& c : cases) {
    auto got = reopened->find(c.title, c.artist);
    if (c.lyrics) {
      ASSERT_TRUE(got.has_value()) << c.title << "/" << c.artist;
      EXPECT_EQ(*got, c.lyrics);
    } else {
      EXPECT_FALSE(got.has_value()) << c.title << "/" << c.artist;
    }
  }
}

TEST_P(LyricsCacheTest, LyricsOneNodeFoundServeAnother) {
  auto one = open_lyrics_cache(where_);
  auto two = open_lyrics_cache(where_);
  one->store("Hey Jude", "The Beatles", "Hey Jude, don't make it bad");
  // A lowercase lookup on the second cache finds what the first stored; the reverse direction then
  // checks an overwrite.
  EXPECT_EQ(two->find("hey jude", "the beatles").value_or(""), "Hey Jude, don't make it bad");
  two->store("Hey Jude", "The Beatles", "Hey Jude, don't be afraid");
  EXPECT_EQ(one->find("Hey Jude", "The Beatles").value_or(""), "Hey Jude, don't be afraid");
}

INSTANTIATE_TEST_SUITE_P(Engines, LyricsCacheTest, ::testing::Values(Engine::kFiles, Engine::kPostgres),
                         [](const auto& info) { return postgres::testing::engine_name(info.param); });

TEST(LyricsCache, WorksInMemoryWhenTheFileOrDatabaseCannotBeOpened) {
  // The empty string is among the locations; each one must still store and find within the one
  // cache object.
  for (const char* where : {"/nonexistent-folder/for/sure/cache.sqlite", "", "postgresql://nobody@127.0.0.1:1/none"}) {
    auto cache = open_lyrics_cache(where);
    cache->store("Song", "Artist", "words");
    EXPECT_EQ(cache->find("song", "artist").value_or(""), "words") << where;
  }
}

}  // namespace
}  // namespace uvo::functions
