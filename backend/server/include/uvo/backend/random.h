#pragma once
// Random identifiers from the system's cryptographic generator (libsodium).
#include <cstddef>
#include <string>

namespace uvo::backend {

// `n` random bytes as 2n lower-case hex characters.
std::string random_hex(std::size_t n);

}  // namespace uvo::backend
