#pragma once
// Counts failed attempts per key (an account or an address) and locks a key out after too many.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace uvo::auth {

class Throttle {
 public:
  // After `max_failures` failures within `window_s` seconds the key is locked for `lockout_s` seconds.
  Throttle(int max_failures, int64_t window_s, int64_t lockout_s)
      : max_failures_(max_failures), window_s_(window_s), lockout_s_(lockout_s) {}

  // True while `key` is locked out at time `now` (seconds).
  bool blocked(const std::string& key, int64_t now);
  // Counts one failure for `key` at time `now`.
  void record_failure(const std::string& key, int64_t now);
  // Reserves one attempt for `key`: false while the key is locked or its failures plus the attempts still
  // running reach the limit, so parallel attempts cannot pass together. Each reservation ends with
  // end_attempt (failed: it counts as a failure).
  bool begin_attempt(const std::string& key, int64_t now);
  void end_attempt(const std::string& key, int64_t now, bool failed);
  // Forgets the failures of `key` (a successful sign-in or a password reset).
  void clear(const std::string& key);
  // Forgets every key that starts with `prefix`.
  void clear_prefix(const std::string& prefix);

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
