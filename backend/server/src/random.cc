/*
 * Returns n random bytes from libsodium as 2n hex characters; a function-local static runs
 * sodium_init once per process.
 */
#include "uvo/backend/random.h"

#include <sodium.h>

#include <vector>

namespace uvo::backend {

std::string random_hex(std::size_t n) {
  static const int init = sodium_init();
  (void)init;
  std::vector<unsigned char> buf(n);
  randombytes_buf(buf.data(), n);
  // sodium_bin2hex writes a terminating NUL, so the buffer gets one extra byte, which pop_back
  // then drops.
  std::string out(2 * n + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), buf.data(), n);
  out.pop_back();
  return out;
}

}  // namespace uvo::backend
