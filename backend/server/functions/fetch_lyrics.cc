// "fetchLyrics": the lyrics of a song from the configured provider, with a local cache of lyrics
// already found. Writes no documents.
#include "lyrics_cache.h"
#include "lyrics_provider.h"
#include "request_args.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

using backend::Code;
using backend::error;

namespace {
constexpr size_t kMaxField = 300;
}

// The order of steps is validation, then cache, then the provider check, then the provider. So a
// cached song is still served when no provider is configured.
Result<boost::json::value> ServerFunctions::fetch_lyrics(const Caller& /*caller*/, const boost::json::object& request) {
  auto title_in = required_string(request, "songTitle", "Song title cannot be empty.");
  if (!title_in.ok()) return title_in.status();
  auto artist_in = optional_string(request, "artistName");
  if (!artist_in.ok()) return artist_in.status();
  const std::string title = trim(*title_in);
  const std::string artist = trim(artist_in->value_or(""));
  if (title.empty()) return error(Code::kInvalidArgument, "Song title cannot be empty.");
  // The limit is checked after trimming and counts bytes of each field separately. For example, a
  // 400-character title is refused.
  if (title.size() > kMaxField || artist.size() > kMaxField) {
    return error(Code::kInvalidArgument, "Song title and artist name must be under 300 characters.");
  }

  boost::json::object answer{{"songTitle", title}};
  // An empty or missing artist is answered as JSON null rather than an empty string.
  answer["artistName"] = artist.empty() ? boost::json::value(nullptr) : boost::json::value(artist);
  if (auto cached = lyrics_cache_->find(title, artist)) {
    answer["lyrics"] = *cached;
    return boost::json::value(std::move(answer));
  }
  if (settings_.lyrics_provider.empty()) {
    return error(Code::kFailedPrecondition,
                 "Lyrics search is not available: no lyrics service is set up for this server yet.");
  }
  auto found = provider_lyrics(settings_.lyrics_provider, title, artist, settings_.lyrics_timeout_ms);
  if (!found.ok()) return found.status();
  // When the provider finds nothing, the answer has no "lyrics" key and nothing is cached, so the
  // next request for that song asks the provider again.
  if (found.value()) {
    lyrics_cache_->store(title, artist, *found.value());
    answer["lyrics"] = *found.value();
  }
  return boost::json::value(std::move(answer));
}

}  // namespace uvo::functions
