/*
 * Provides the SQLite engine of the lyrics cache and the factory that picks an engine.
 * open_lyrics_cache sends PostgreSQL URLs to the shared cache and otherwise treats the string as a
 * SQLite file name. SqliteLyricsCache opens or creates its file and table, falling back to an
 * in-memory database when that fails. One mutex serialises find and store on its single
 * connection, and both engines key rows by lyrics_cache_key.
 */
#include "lyrics_cache.h"

#include <sqlite3.h>

#include <ctime>
#include <mutex>

#include "request_args.h"
#include "uvo/backend/sqlite_statement.h"
#include "uvo/postgres/connection.h"

namespace uvo::functions {

// The PostgreSQL cache (lyrics_cache_pg.cc); nullptr when the database cannot be reached.
std::unique_ptr<LyricsCache> open_pg_lyrics_cache(const std::string& url);

namespace {

bool open_with_table(const std::string& file, sqlite3** db) {
  if (sqlite3_open_v2(file.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(*db);
    *db = nullptr;
    return false;
  }
  // Waits up to 5000 ms for a locked file before a statement fails.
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

class SqliteLyricsCache final : public LyricsCache {
 public:
  explicit SqliteLyricsCache(const std::string& file) {
    // If even ":memory:" fails, db_ stays null, so find always misses and store does nothing.
    if (file.empty() || !open_with_table(file, &db_)) open_with_table(":memory:", &db_);
  }
  ~SqliteLyricsCache() override {
    if (db_) sqlite3_close(db_);
  }
  SqliteLyricsCache(const SqliteLyricsCache&) = delete;
  SqliteLyricsCache& operator=(const SqliteLyricsCache&) = delete;

  std::optional<std::string> find(const std::string& title, const std::string& artist) override {
    std::lock_guard lock(mu_);
    if (!db_) return std::nullopt;
    backend::SqliteStatement stmt(db_, "SELECT lyrics FROM lyrics WHERE key = ?");
    if (!stmt.prepared()) return std::nullopt;
    stmt.bind(1, lyrics_cache_key(title, artist));
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    return stmt.text(0);
  }

  void store(const std::string& title, const std::string& artist, const std::string& lyrics) override {
    std::lock_guard lock(mu_);
    if (!db_) return;
    backend::SqliteStatement stmt(db_, "INSERT OR REPLACE INTO lyrics (key, lyrics, stored_at) VALUES (?, ?, ?)");
    // stored_at holds seconds since the epoch.
    stmt.bind(1, lyrics_cache_key(title, artist)).bind(2, lyrics).bind(3, static_cast<int64_t>(std::time(nullptr)));
    stmt.step();
  }

 private:
  std::mutex mu_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::string lyrics_cache_key(const std::string& title, const std::string& artist) {
  // For example, "  Yesterday " and "The Beatles" give "yesterday", the separator, then "the
  // beatles". The separator keeps different title and artist splits from producing the same key.
  return lower(trim(title)) + "\x1f" + lower(trim(artist));
}

std::unique_ptr<LyricsCache> open_lyrics_cache(const std::string& where) {
  if (postgres::is_postgres_url(where)) {
    if (auto shared = open_pg_lyrics_cache(where)) return shared;
    // An unreachable database falls back to in-memory storage, not to a file.
    return std::make_unique<SqliteLyricsCache>("");
  }
  return std::make_unique<SqliteLyricsCache>(where);
}

}  // namespace uvo::functions
