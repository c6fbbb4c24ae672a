// "fetchLyrics" on the real server against a fake LRCLIB-style provider on loopback.
#include <gtest/gtest.h>

#include "test_world.h"

namespace uvo::functions::testing {
namespace {

namespace json = boost::json;

// The answer echoes the trimmed title and gives null for a missing or null artist. The same title
// under another artist still finds lyrics. A song the provider has no lyrics for gets an answer
// with no "lyrics" key rather than an error.
TEST(FetchLyrics, AnswersFromTheProvider) {
  World& w = world();
  Account s = w.client.student("Lyric Seeker");
  struct Case {
    json::object data;
    const char* title;
    json::value artist;
    const char* lyrics;  // nullptr = no lyrics in the answer
  };
  const Case cases[] = {
      {{{"songTitle", "Yesterday"}, {"artistName", "The Beatles"}},
       "Yesterday",
       "The Beatles",
       "Yesterday, all my troubles seemed so far away"},
      {{{"songTitle", "  Blackbird "}, {"artistName", nullptr}},
       "Blackbird",
       nullptr,
       "Blackbird singing in the dead of night"},
      {{{"songTitle", "Blackbird"}, {"artistName", "Somebody Else"}},
       "Blackbird",
       "Somebody Else",
       "Blackbird singing in the dead of night"},
      {{{"songTitle", "Unwritten Song"}, {"artistName", "Nobody"}}, "Unwritten Song", "Nobody", nullptr},
      {{{"songTitle", "Unwritten Song"}}, "Unwritten Song", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Answer r = w.client.call("fetchLyrics", c.data, &s);
    ASSERT_EQ(r.status, 200) << json::serialize(c.data) << " " << json::serialize(r.json);
    const auto& result = r.json.at("result").as_object();
    EXPECT_EQ(result.at("songTitle").as_string(), c.title);
    EXPECT_EQ(result.at("artistName"), c.artist);
    if (c.lyrics)
      EXPECT_EQ(result.at("lyrics").as_string(), c.lyrics);
    else
      EXPECT_FALSE(result.contains("lyrics")) << json::serialize(c.data);
  }
}

// A missing title is refused with the same message as a blank one. Two titles answered by the fake
// provider both come back as UNAVAILABLE with one shared message.
TEST(FetchLyrics, RefusalsAndProviderFailures) {
  World& w = world();
  Account s = w.client.student("Lyric Tester");
  const std::string provider_down =
      "The lyrics service is not responding right now. Please try again in a little while.";
  struct Case {
    json::object data;
    const char* status;
    std::string message;
  };
  const Case cases[] = {
      {{{"songTitle", "   "}}, "INVALID_ARGUMENT", "Song title cannot be empty."},
      {{{"artistName", "Queen"}}, "INVALID_ARGUMENT", "Song title cannot be empty."},
      {{{"songTitle", 12}}, "INVALID_ARGUMENT", "\"songTitle\" must be a string."},
      {{{"songTitle", "Yesterday"}, {"artistName", 5}}, "INVALID_ARGUMENT", "\"artistName\" must be a string."},
      {{{"songTitle", std::string(400, 'x')}},
       "INVALID_ARGUMENT",
       "Song title and artist name must be under 300 characters."},
      {{{"songTitle", "Broken Song"}, {"artistName", "Band"}}, "UNAVAILABLE", provider_down},
      {{{"songTitle", "Slow Song"}, {"artistName", "Band"}}, "UNAVAILABLE", provider_down},
  };
  for (const auto& c : cases) {
    Answer r = w.client.call("fetchLyrics", c.data, &s);
    EXPECT_EQ(error_status(r), c.status) << json::serialize(c.data);
    EXPECT_EQ(error_message(r), c.message) << json::serialize(c.data);
  }
}

// The first call fills the cache. The provider is then switched to answer 503, so any provider
// call now fails. The second lookup differs only in case and trailing space and is still answered
// from the cache, echoing the caller's trimmed "YESTERDAY" rather than the stored title. Only the
// uncached song reaches the provider, and it fails.
TEST(FetchLyrics, LyricsFoundOnceAreServedFromTheCache) {
  World& w = world();
  Account s = w.client.student("Cache User");
  json::object request{{"songTitle", "Yesterday"}, {"artistName", "The Beatles"}};
  ASSERT_EQ(w.client.call("fetchLyrics", request, &s).status, 200);
  w.lyrics.set_handler([](const FakeRequest&) { return FakeAnswer{503, "{}"}; });
  // The count is taken after the handler swap, so exactly one later request is allowed.
  const size_t asked = w.lyrics.requests().size();
  Answer again =
      w.client.call("fetchLyrics", json::object{{"songTitle", "YESTERDAY "}, {"artistName", "the beatles"}}, &s);
  Answer missing = w.client.call("fetchLyrics", json::object{{"songTitle", "Never Cached"}, {"artistName", "X"}}, &s);
  // The real fake handler is restored before any ASSERT can end the test, so the shared world is
  // never left with a failing provider.
  w.lyrics.set_handler(fake_lyrics_provider);
  ASSERT_EQ(again.status, 200) << json::serialize(again.json);
  EXPECT_EQ(again.json.at("result").at("lyrics").as_string(), "Yesterday, all my troubles seemed so far away");
  EXPECT_EQ(again.json.at("result").at("songTitle").as_string(), "YESTERDAY");
  EXPECT_EQ(error_status(missing), "UNAVAILABLE");
  EXPECT_EQ(w.lyrics.requests().size(), asked + 1) << "only the uncached song reached the provider";
}

// The seed world has no lyrics provider configured, so an uncached song is refused before any
// network call.
TEST(FetchLyrics, WithoutAProviderItSaysSo) {
  SeedWorld& w = seed_world();
  Account s = w.client.student("No Provider");
  Answer r = w.client.call("fetchLyrics", json::object{{"songTitle", "Yesterday"}, {"artistName", "The Beatles"}}, &s);
  EXPECT_EQ(error_status(r), "FAILED_PRECONDITION");
  EXPECT_EQ(error_message(r), "Lyrics search is not available: no lyrics service is set up for this server yet.");
}

}  // namespace
}  // namespace uvo::functions::testing
