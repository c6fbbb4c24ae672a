#include "lyrics_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace uvo::functions {
namespace {

TEST(LyricsCache, KeepsLyricsAcrossReopeningAndIgnoresCaseAndBlanks) {
  char dir[] = "/tmp/uvo-lyrics-cache-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/lyrics-cache.sqlite";
  {
    LyricsCache cache(file);
    EXPECT_FALSE(cache.find("Yesterday", "The Beatles").has_value());
    cache.store("Yesterday", "The Beatles", "Yesterday, all my troubles");
    cache.store("Blackbird", "", "Blackbird singing");
    cache.store("Yesterday", "The Beatles", "Yesterday, all my troubles seemed so far away");
  }
  LyricsCache reopened(file);
  struct Case {
    const char* title;
    const char* artist;
    const char* lyrics;  // nullptr = not cached
  };
  const Case cases[] = {
      {"Yesterday", "The Beatles", "Yesterday, all my troubles seemed so far away"},
      {"  yesterday ", "THE BEATLES", "Yesterday, all my troubles seemed so far away"},
      {"Yesterday", "", nullptr},
      {"Blackbird", " ", "Blackbird singing"},
      {"Blackbird", "The Beatles", nullptr},
  };
  for (const auto& c : cases) {
    auto got = reopened.find(c.title, c.artist);
    if (c.lyrics) {
      ASSERT_TRUE(got.has_value()) << c.title << "/" << c.artist;
      EXPECT_EQ(*got, c.lyrics);
    } else {
      EXPECT_FALSE(got.has_value()) << c.title << "/" << c.artist;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(LyricsCache, WorksInMemoryWhenTheFileCannotBeOpened) {
  LyricsCache cache("/nonexistent-folder/for/sure/cache.sqlite");
  cache.store("Song", "Artist", "words");
  EXPECT_EQ(cache.find("song", "artist").value_or(""), "words");
}

}  // namespace
}  // namespace uvo::functions
