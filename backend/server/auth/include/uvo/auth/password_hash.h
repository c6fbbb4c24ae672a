#pragma once
// Password hashing with Argon2id at libsodium's interactive cost.
#include <string>
#include <string_view>

namespace uvo::auth {

// The encoded Argon2id hash of `password` (salt and parameters included); throws only when out of memory.
std::string hash_password(std::string_view password);

// True when `password` matches the encoded hash `encoded`.
bool verify_password(std::string_view encoded, std::string_view password);

}  // namespace uvo::auth
