/*
 * Loads or creates a 32-byte server key on disk, mints random hex nonces, and derives each user's
 * feed token as a keyed crypto_generichash of uid and nonce, encoded as unpadded URL-safe base64.
 * A token is looked up by an unkeyed hash of itself, so only the nonce and that digest need
 * storing. The key must be loaded before feed_token can be called, and well_formed_token screens
 * request text before any digest is computed.
 */
#include "uvo/calendar/feed_token.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace uvo::calendar {
namespace {

using backend::Code;
using backend::error;

constexpr size_t kKeyBytes = 32;
// 32 bytes are 256 bits; at 6 bits per character that is 42.67, rounded up to 43.
constexpr size_t kTokenChars = 43;  // base64url of 32 bytes, unpadded

// sodium_bin2hex writes 2n characters plus a terminating NUL, so the buffer holds n*2+1 and
// pop_back drops the NUL; 32 bytes give 64 hex characters.
std::string hex(const unsigned char* p, size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), p, n);
  out.pop_back();
  return out;
}

// A missing or unreadable file yields an empty string, which the caller treats as no key yet.
std::string read_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

backend::Result<FeedKey> load_or_create_feed_key(const std::string& file) {
  // libsodium must be initialised before randombytes_buf or any hash call below.
  if (sodium_init() < 0) return error(Code::kInternal, "libsodium could not start");
  std::string bytes = read_file(file);
  if (bytes.empty()) {
    unsigned char key[kKeyBytes];
    randombytes_buf(key, sizeof key);
    // The process id keeps concurrent creators from writing the same temporary file, and link only
    // publishes a key that was fully written and fsynced.
    std::string tmp = file + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return error(Code::kInternal, "cannot write " + tmp);
    bool written = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when another process made the key first; then both use that one.
    if (written) (void)::link(tmp.c_str(), file.c_str());
    ::unlink(tmp.c_str());
    sodium_memzero(key, sizeof key);
    // Re-reading returns whatever the file now holds, including a key another process linked
    // first; if nothing was linked, bytes stays empty and fails the size check.
    bytes = read_file(file);
  }
  if (bytes.size() != kKeyBytes) return error(Code::kInternal, "the calendar feed key " + file + " is damaged");
  return FeedKey{bytes};
}

std::string new_feed_nonce() {
  unsigned char nonce[32];
  randombytes_buf(nonce, sizeof nonce);
  return hex(nonce, sizeof nonce);
}

std::string feed_token(const FeedKey& key, const std::string& uid, const std::string& nonce) {
  // A hex nonce has no newline, so the last newline always marks where the uid ends.
  std::string message = uid + "\n" + nonce;
  unsigned char mac[32];
  crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     reinterpret_cast<const unsigned char*>(key.bytes.data()), key.bytes.size());
  // 64 bytes hold the 43 characters plus NUL; the NUL-terminated text is copied into the returned
  // string.
  char out[64];
  sodium_bin2base64(out, sizeof out, mac, sizeof mac, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

std::string token_digest(const std::string& token) {
  unsigned char d[32];
  // The hash is unkeyed, so a lookup can recompute the digest from the token alone.
  crypto_generichash(d, sizeof d, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return hex(d, sizeof d);
}

bool well_formed_token(const std::string& token) {
  if (token.size() != kTokenChars) return false;
  for (char c : token) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace uvo::calendar
