// The lyrics cache in the PostgreSQL database several nodes share.
#include <ctime>

#include "lyrics_cache.h"
#include "uvo/postgres/state_pool.h"

namespace uvo::functions {

std::unique_ptr<LyricsCache> open_pg_lyrics_cache(const std::string& url);

namespace {

using postgres::text;

// Each call leases a pooled connection. A failed lease or query counts as a miss in find and is
// silently dropped in store.
class PgLyricsCache final : public LyricsCache {
 public:
  explicit PgLyricsCache(std::unique_ptr<postgres::ConnectionPool> pool) : pool_(std::move(pool)) {}

  std::optional<std::string> find(const std::string& title, const std::string& artist) override {
    auto lease = pool_->acquire();
    if (!lease.ok()) return std::nullopt;
    auto rows =
        (*lease)->query("SELECT lyrics FROM functions_lyrics WHERE key = $1", {text(lyrics_cache_key(title, artist))});
    if (!rows.ok() || rows->size() == 0) return std::nullopt;
    return rows->bytes(0, 0);
  }

  // The upsert replaces both lyrics and stored_at for an existing key, matching the SQLite
  // engine's INSERT OR REPLACE.
  void store(const std::string& title, const std::string& artist, const std::string& lyrics) override {
    auto lease = pool_->acquire();
    if (!lease.ok()) return;
    (void)(*lease)->run(
        "INSERT INTO functions_lyrics (key, lyrics, stored_at) VALUES ($1, $2, $3) ON CONFLICT (key) DO UPDATE SET "
        "lyrics = excluded.lyrics, stored_at = excluded.stored_at",
        {text(lyrics_cache_key(title, artist)), text(lyrics), postgres::integer(std::time(nullptr))});
  }

 private:
  std::unique_ptr<postgres::ConnectionPool> pool_;
};

}  // namespace

std::unique_ptr<LyricsCache> open_pg_lyrics_cache(const std::string& url) {
  // Uses a pool of two connections. Returning nullptr on failure lets open_lyrics_cache fall back
  // to memory.
  auto pool = postgres::open_state_pool(url, 2);
  if (!pool.ok()) return nullptr;
  return std::make_unique<PgLyricsCache>(std::move(pool.value()));
}

}  // namespace uvo::functions
