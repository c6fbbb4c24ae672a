#include "uvo/auth/password_hash.h"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>

#include "uvo/auth/crypto.h"

namespace uvo::auth {
namespace {

// Each hash takes 64 MiB and most of a core: at most two run at once, the rest wait their turn.
std::counting_semaphore<2> g_hash_slots{2};

struct HashSlot {
  HashSlot() { g_hash_slots.acquire(); }
  ~HashSlot() { g_hash_slots.release(); }
};

}  // namespace

std::string hash_password(std::string_view password) {
  ensure_sodium();
  HashSlot slot;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return out;
}

bool verify_password(std::string_view encoded, std::string_view password) {
  ensure_sodium();
  std::string z(encoded);  // crypto_pwhash_str_verify wants a terminated string
  HashSlot slot;
  return crypto_pwhash_str_verify(z.c_str(), password.data(), password.size()) == 0;
}

}  // namespace uvo::auth
