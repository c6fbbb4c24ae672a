/*
 * Keeps throttle state in the auth_throttles table, so every node sharing the database sees the
 * same failure counts and locks. Each call borrows a pooled connection. Beginning and ending
 * attempts go through the stored functions auth_throttle_begin and auth_throttle_end, while reads,
 * clears and sweeps are plain statements filtered by the throttle's name. On a database error,
 * blocked reports true, begin_attempt reports false, and the writing calls ignore it.
 */
#include "uvo/auth/pg_throttle.h"

#include <atomic>

#include "uvo/postgres/state_pool.h"

namespace uvo::auth {

using postgres::integer;
using postgres::Param;
using postgres::text;

namespace {

// How long a reservation counts when its attempt never ends (its node died during it).
constexpr int64_t kHoldS = 120;
// Stale rows (no lock, no running attempt, window over) are swept after this many failures counted.
constexpr unsigned kSweepEvery = 256;

class PgThrottle final : public Throttle {
 public:
  PgThrottle(std::shared_ptr<postgres::ConnectionPool> pool, ThrottleLimits limits)
      : pool_(std::move(pool)), l_(std::move(limits)) {}

  bool blocked(const std::string& key, int64_t now) override {
    auto rows = query("SELECT locked_until > $3 FROM auth_throttles WHERE kind = $1 AND key = $2",
                      {text(l_.name), text(key), integer(now)});
    // An unreachable database counts as blocked.
    if (!rows) return true;
    // No row means the key has no recorded state, so it is not blocked.
    return rows->size() > 0 && rows->boolean(0, 0);
  }

  // release is false because a bare failure has no reservation to give back.
  void record_failure(const std::string& key, int64_t now) override { end(key, now, false, true); }

  bool begin_attempt(const std::string& key, int64_t now) override {
    auto rows = query(
        "SELECT auth_throttle_begin($1, $2, $3, $4, $5, $6)",
        {text(l_.name), text(key), integer(now), integer(l_.max_failures), integer(l_.window_s), integer(kHoldS)});
    // Only a single row holding true lets the attempt run.
    return rows && rows->size() == 1 && rows->boolean(0, 0);
  }

  void end_attempt(const std::string& key, int64_t now, bool failed) override { end(key, now, true, failed); }

  void clear(const std::string& key) override {
    (void)query("DELETE FROM auth_throttles WHERE kind = $1 AND key = $2", {text(l_.name), text(key)});
  }

  // Rows with a running attempt are kept so their reservations still count against the limit.
  void clear_prefix(const std::string& prefix) override {
    (void)query("DELETE FROM auth_throttles WHERE kind = $1 AND starts_with(key, $2) AND running = 0",
                {text(l_.name), text(prefix)});
  }

 private:
  void end(const std::string& key, int64_t now, bool release, bool failed) {
    (void)query("SELECT auth_throttle_end($1, $2, $3, $4, $5, $6, $7, $8)",
                {text(l_.name), text(key), integer(now), integer(l_.max_failures), integer(l_.window_s),
                 integer(l_.lockout_s), text(release ? "true" : "false"), text(failed ? "true" : "false")});
    // failures_ is per instance: the 256th, 512th and so on failure counted here triggers a sweep.
    if (failed && ++failures_ % kSweepEvery == 0) sweep(now);
  }

  // Deletes this kind's rows whose attempts have ended or outlived their reservation, whose lock
  // has passed, and whose window is over.
  void sweep(int64_t now) {
    (void)query(
        "DELETE FROM auth_throttles WHERE kind = $1 AND (running = 0 OR running_until <= $2) AND locked_until <= $2 "
        "AND $2 - window_start >= $3",
        {text(l_.name), integer(now), integer(l_.window_s)});
  }

  // Returns nullopt when no connection can be had or the statement fails, leaving each caller to
  // pick its own default.
  std::optional<postgres::Rows> query(const std::string& sql, const std::vector<Param>& params) {
    auto lease = pool_->acquire();
    if (!lease.ok()) return std::nullopt;
    auto rows = (*lease)->query(sql, params);
    if (!rows.ok()) return std::nullopt;
    return std::move(rows.value());
  }

  std::shared_ptr<postgres::ConnectionPool> pool_;
  ThrottleLimits l_;
  // Atomic because one throttle may be called from several threads at once.
  std::atomic<unsigned> failures_{0};
};

}  // namespace

backend::Result<ThrottleFactory> pg_throttles(const std::string& url) {
  auto opened = postgres::open_state_pool(url);
  if (!opened.ok()) return opened.status();
  std::shared_ptr<postgres::ConnectionPool> pool = std::move(opened.value());
  // Every throttle this factory makes shares the one pool opened above.
  return ThrottleFactory([pool](const ThrottleLimits& limits) -> std::unique_ptr<Throttle> {
    return std::make_unique<PgThrottle>(pool, limits);
  });
}

}  // namespace uvo::auth
