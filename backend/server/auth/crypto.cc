/*
 * Wraps libsodium for the auth code. It provides URL-safe unpadded base64, random alphanumeric
 * IDs, hex BLAKE2b-256 digests for storing secrets, and a compare whose time does not depend on
 * where the bytes differ. Each function except the compare first calls ensure_sodium, which
 * initialises the library once per process.
 */
#include "uvo/auth/crypto.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace uvo::auth {

void ensure_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // If the lambda throws, std::call_once counts the call as not done, so the next caller tries
    // again.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  });
}

std::string base64url_encode(std::string_view bytes) {
  ensure_sodium();
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length from libsodium includes a terminating NUL, and the resize below trims the
  // string back to its text.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  ensure_sodium();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Three bytes per four characters, plus slack. "Zm9v" gets a 6-byte buffer and decodes to 3
  // bytes.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  // No characters are skipped. Decoding must reach the end of the text, so "Zm9v+" is refused
  // where it stops at '+'.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::string random_id(std::size_t n) {
  ensure_sodium();
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(n, '\0');
  // randombytes_uniform over the 62 letters and digits picks each one with equal chance.
  for (auto& c : out) c = kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)];
  return out;
}

std::string secret_digest(std::string_view secret) {
  ensure_sodium();
  unsigned char h[32];
  // An unkeyed 32-byte hash, written as 64 hex characters (plus a NUL in the buffer).
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return std::string(hex, 64);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  // Strings of different length return at once. Only equal-length content is compared in constant
  // time.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace uvo::auth
