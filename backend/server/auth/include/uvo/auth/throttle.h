#pragma once
// Counts failed attempts per key (an account or an address) and locks a key out after too many. One
// interface with two engines: counts in this process's memory, or in the PostgreSQL database several
// nodes share (pg_throttle.h), so that attempts spread over the nodes add up.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace uvo::auth {

class Throttle {
 public:
  virtual ~Throttle() = default;
  // True while `key` is locked out at time `now` (seconds).
  virtual bool blocked(const std::string& key, int64_t now) = 0;
  // Counts one failure for `key` at time `now`.
  virtual void record_failure(const std::string& key, int64_t now) = 0;
  // Reserves one attempt for `key`: false while the key is locked or its failures plus the attempts still
  // running reach the limit, so parallel attempts cannot pass together. Each reservation ends with
  // end_attempt (failed: it counts as a failure).
  virtual bool begin_attempt(const std::string& key, int64_t now) = 0;
  virtual void end_attempt(const std::string& key, int64_t now, bool failed) = 0;
  // Forgets the failures of `key` (a successful sign-in or a password reset).
  virtual void clear(const std::string& key) = 0;
  // Forgets every key that starts with `prefix` (keys with attempts running stay).
  virtual void clear_prefix(const std::string& prefix) = 0;
};

// The limits of one throttle: after `max_failures` failures within `window_s` seconds a key is locked for
// `lockout_s` seconds. `name` tells a service's throttles apart ("pair", "signup", ...).
struct ThrottleLimits {
  std::string name;
  int max_failures = 5;
  int64_t window_s = 900;
  int64_t lockout_s = 900;
};

// Makes the throttles of a service.
using ThrottleFactory = std::function<std::unique_ptr<Throttle>(const ThrottleLimits& limits)>;

// Throttles counting in this process's memory.
ThrottleFactory memory_throttles();

// Counts in memory, for one process.
class MemoryThrottle final : public Throttle {
 public:
  MemoryThrottle(int max_failures, int64_t window_s, int64_t lockout_s)
      : max_failures_(max_failures), window_s_(window_s), lockout_s_(lockout_s) {}

  bool blocked(const std::string& key, int64_t now) override;
  void record_failure(const std::string& key, int64_t now) override;
  bool begin_attempt(const std::string& key, int64_t now) override;
  void end_attempt(const std::string& key, int64_t now, bool failed) override;
  void clear(const std::string& key) override;
  void clear_prefix(const std::string& prefix) override;

 private:
  struct Entry {
    int failures = 0;
    int running = 0;
    int64_t window_start = 0;
    int64_t locked_until = 0;
  };
  void prune(int64_t now);
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
  int max_failures_;
  int64_t window_s_;
  int64_t lockout_s_;
};

}  // namespace uvo::auth
