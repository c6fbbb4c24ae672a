#include "lyrics_cache.h"

#include <ctime>

#include "request_args.h"

namespace uvo::functions {
namespace {

std::string cache_key(const std::string& title, const std::string& artist) {
  return lower(trim(title)) + "\x1f" + lower(trim(artist));
}

bool open_with_table(const std::string& file, sqlite3** db) {
  if (sqlite3_open_v2(file.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(*db);
    *db = nullptr;
    return false;
  }
  sqlite3_busy_timeout(*db, 5000);
  const char* sql =
      "CREATE TABLE IF NOT EXISTS lyrics (key TEXT PRIMARY KEY, lyrics TEXT NOT NULL, stored_at INTEGER NOT NULL)";
  if (sqlite3_exec(*db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(*db);
    *db = nullptr;
    return false;
  }
  return true;
}

}  // namespace

LyricsCache::LyricsCache(const std::string& file) {
  if (file.empty() || !open_with_table(file, &db_)) open_with_table(":memory:", &db_);
}

LyricsCache::~LyricsCache() {
  if (db_) sqlite3_close(db_);
}

std::optional<std::string> LyricsCache::find(const std::string& title, const std::string& artist) {
  std::lock_guard lock(mu_);
  if (!db_) return std::nullopt;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT lyrics FROM lyrics WHERE key = ?", -1, &stmt, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  std::string key = cache_key(title, artist);
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<std::string> found;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    found = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return found;
}

void LyricsCache::store(const std::string& title, const std::string& artist, const std::string& lyrics) {
  std::lock_guard lock(mu_);
  if (!db_) return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO lyrics (key, lyrics, stored_at) VALUES (?, ?, ?)", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return;
  }
  std::string key = cache_key(title, artist);
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, lyrics.data(), static_cast<int>(lyrics.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(stmt, 3, static_cast<sqlite3_int64>(std::time(nullptr)));
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

}  // namespace uvo::functions
