#pragma once
// A local cache of lyrics already found, kept in SQLite so a restart keeps it.
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>

namespace uvo::functions {

class LyricsCache {
 public:
  // Opens (creating when missing) the cache file; "" or a file that cannot be opened keeps it in memory.
  explicit LyricsCache(const std::string& file);
  ~LyricsCache();
  LyricsCache(const LyricsCache&) = delete;
  LyricsCache& operator=(const LyricsCache&) = delete;

  // The lyrics stored for a title and artist (compared without case and surrounding blanks).
  std::optional<std::string> find(const std::string& title, const std::string& artist);
  // Stores lyrics found for a title and artist (replacing any earlier entry).
  void store(const std::string& title, const std::string& artist, const std::string& lyrics);

 private:
  std::mutex mu_;
  sqlite3* db_ = nullptr;
};

}  // namespace uvo::functions
