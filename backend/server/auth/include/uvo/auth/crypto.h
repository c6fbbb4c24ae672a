#pragma once
// Small cryptographic helpers over libsodium: encodings, random ids, hashing of secrets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uvo/backend/random.h"

namespace uvo::auth {

// Initialises libsodium once; safe to call from any thread, any number of times.
void ensure_sodium();

// Base64url without padding, as JWTs use it.
std::string base64url_encode(std::string_view bytes);
// Decodes base64url (padding tolerated); nullopt when the text is not base64url.
std::optional<std::string> base64url_decode(std::string_view text);

// `n` random characters from [A-Za-z0-9], from the system's cryptographic source.
std::string random_id(std::size_t n);
// `n` random bytes written as 2n lower-case hex digits (the server core's).
using backend::random_hex;

// BLAKE2b-256 of `secret`, as hex: how refresh tokens and reset codes are stored.
std::string secret_digest(std::string_view secret);

// Compares two strings in time independent of their content.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace uvo::auth
