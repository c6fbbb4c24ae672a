/*
 * Collects per-stage latency samples in one process-wide Recorder behind a single mutex. It sorts
 * each stage's samples to print a count, p50, p99 and max line every ten seconds and again when
 * the Recorder is destroyed, then clears them.
 */
#include "delivery_timing.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

namespace uvo::backend::delivery_timing {
namespace {

constexpr std::array<const char*, 6> kNames = {"durable", "acked", "matched", "queued", "written", "answered"};
constexpr int64_t kPrintEveryUs = 10'000'000;

class Recorder {
 public:
  ~Recorder() {
    std::lock_guard lock(mu_);
    print();
  }
  void add(Stage stage, int64_t micros) {
    std::lock_guard lock(mu_);
    samples_[static_cast<size_t>(stage)].push_back(micros);
    const int64_t now = now_us();
    // The first sample starts the clock, so a print happens only when a sample arrives at least 10
    // s after the last print.
    if (last_print_ == 0) last_print_ = now;
    if (now - last_print_ >= kPrintEveryUs) {
      print();
      last_print_ = now;
    }
  }

 private:
  void print() {
    for (size_t i = 0; i < samples_.size(); ++i) {
      auto& s = samples_[i];
      if (s.empty()) continue;
      std::sort(s.begin(), s.end());
      auto at = [&](double p) {
        // Nearest-rank index p*n, clamped to the last sample: with n=10, p50 gives index 5 and p99
        // gives 9 (9.9 truncated).
        return s[std::min(s.size() - 1, static_cast<size_t>(p * static_cast<double>(s.size())))];
      };
      std::fprintf(stderr, "uvo-backend: delivery %-8s n=%zu p50=%.1f p99=%.1f max=%.1f ms\n", kNames[i], s.size(),
                   static_cast<double>(at(0.5)) / 1000.0, static_cast<double>(at(0.99)) / 1000.0,
                   static_cast<double>(s.back()) / 1000.0);
      s.clear();
    }
  }
  std::mutex mu_;
  std::array<std::vector<int64_t>, kNames.size()> samples_;
  int64_t last_print_ = 0;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

}  // namespace

bool enabled() {
  static const bool on = [] {
    const char* v = std::getenv("UVO_DELIVERY_TIMING");
    return v && *v && std::string_view(v) != "0";
  }();
  return on;
}

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void record(Stage stage, int64_t since_us) {
  // A start of zero or less is skipped, such as the arrival time of 0 taken while timing was off.
  if (!enabled() || since_us <= 0) return;
  recorder().add(stage, now_us() - since_us);
}

}  // namespace uvo::backend::delivery_timing
