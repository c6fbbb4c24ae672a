/*
 * Holds throttle state for one process in a map of per-key entries guarded by one mutex. Failures
 * are counted in a window that starts at the first failure, and reaching max_failures locks the
 * key for lockout_s and resets the count. begin_attempt reserves a slot, so running attempts count
 * toward the limit until end_attempt releases it. Once the map holds over 100000 keys, stale
 * entries are pruned.
 */
#include "uvo/auth/throttle.h"

namespace uvo::auth {

ThrottleFactory memory_throttles() {
  return
      [](const ThrottleLimits& l) { return std::make_unique<MemoryThrottle>(l.max_failures, l.window_s, l.lockout_s); };
}

bool MemoryThrottle::blocked(const std::string& key, int64_t now) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.locked_until > now;
}

void MemoryThrottle::record_failure(const std::string& key, int64_t now) {
  std::lock_guard lock(mu_);
  if (entries_.size() > 100000) prune(now);
  Entry& e = entries_[key];
  // A new window begins with the first failure, or once window_s has passed. With a 900-second
  // window starting at 1000, a failure at 1900 starts afresh.
  if (e.failures == 0 || now - e.window_start >= window_s_) {
    e.failures = 0;
    e.window_start = now;
  }
  // With a limit of 5, the fifth failure sets locked_until to now plus lockout_s and zeroes the
  // count.
  if (++e.failures >= max_failures_) {
    e.locked_until = now + lockout_s_;
    e.failures = 0;
  }
}

bool MemoryThrottle::begin_attempt(const std::string& key, int64_t now) {
  std::lock_guard lock(mu_);
  if (entries_.size() > 100000) prune(now);
  Entry& e = entries_[key];
  if (e.locked_until > now) return false;
  // window_start is left as it is; the next failure sees a zero count and restarts the window.
  if (e.failures != 0 && now - e.window_start >= window_s_) e.failures = 0;
  // E.g. with a limit of 5, 3 failures and 2 running attempts, the attempt is refused.
  if (e.failures + e.running >= max_failures_) return false;
  ++e.running;
  return true;
}

void MemoryThrottle::end_attempt(const std::string& key, int64_t now, bool failed) {
  std::lock_guard lock(mu_);
  Entry& e = entries_[key];
  // Keeps running from going below zero when an end has no matching begin.
  if (e.running > 0) --e.running;
  if (!failed) return;
  if (e.failures == 0 || now - e.window_start >= window_s_) {
    e.failures = 0;
    e.window_start = now;
  }
  if (++e.failures >= max_failures_) {
    e.locked_until = now + lockout_s_;
    e.failures = 0;
  }
}

void MemoryThrottle::clear(const std::string& key) {
  std::lock_guard lock(mu_);
  entries_.erase(key);
}

void MemoryThrottle::clear_prefix(const std::string& prefix) {
  std::lock_guard lock(mu_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Keys with running attempts are kept so their reservations still count.
    if (it->first.compare(0, prefix.size(), prefix) == 0 && it->second.running == 0)
      it = entries_.erase(it);
    else
      ++it;
  }
}

void MemoryThrottle::prune(int64_t now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Only entries with no running attempt, no current lock and an elapsed window are dropped.
    if (it->second.running == 0 && it->second.locked_until <= now && now - it->second.window_start >= window_s_)
      it = entries_.erase(it);
    else
      ++it;
  }
}

}  // namespace uvo::auth
