#pragma once
// A cache of lyrics already found, so a restart keeps them. One interface with two engines: a SQLite file
// of one node, or the PostgreSQL database several nodes share (lyrics one node found serve them all).
#include <memory>
#include <optional>
#include <string>

namespace uvo::functions {

class LyricsCache {
 public:
  virtual ~LyricsCache() = default;
  // The lyrics stored for a title and artist (compared without case and surrounding blanks).
  virtual std::optional<std::string> find(const std::string& title, const std::string& artist) = 0;
  // Stores lyrics found for a title and artist (replacing any earlier entry).
  virtual void store(const std::string& title, const std::string& artist, const std::string& lyrics) = 0;
};

// The cache kept in `where`: a postgresql:// database, or a SQLite file (created when missing). "", a file
// that cannot be opened or a database that cannot be reached keeps it in memory.
std::unique_ptr<LyricsCache> open_lyrics_cache(const std::string& where);

// The key lyrics are stored under: title and artist without case and surrounding blanks.
std::string lyrics_cache_key(const std::string& title, const std::string& artist);

}  // namespace uvo::functions
