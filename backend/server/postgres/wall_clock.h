#pragma once
// The wall clock in microseconds since the epoch, as commit times and change-log ages are kept.
#include <chrono>
#include <cstdint>

namespace uvo::postgres {

// Microseconds since the Unix epoch now.
inline int64_t wall_clock_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace uvo::postgres
