#include "uvo/auth/throttle.h"

namespace uvo::auth {

bool Throttle::blocked(const std::string& key, int64_t now) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.locked_until > now;
}

void Throttle::record_failure(const std::string& key, int64_t now) {
  std::lock_guard lock(mu_);
  if (entries_.size() > 100000) prune(now);
  Entry& e = entries_[key];
  if (e.failures == 0 || now - e.window_start >= window_s_) {
    e.failures = 0;
    e.window_start = now;
  }
  if (++e.failures >= max_failures_) {
    e.locked_until = now + lockout_s_;
    e.failures = 0;
  }
}

void Throttle::clear(const std::string& key) {
  std::lock_guard lock(mu_);
  entries_.erase(key);
}

void Throttle::prune(int64_t now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.locked_until <= now && now - it->second.window_start >= window_s_) it = entries_.erase(it);
    else ++it;
  }
}

}  // namespace uvo::auth
