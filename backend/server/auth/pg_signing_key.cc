/*
 * Loads the Ed25519 signing key stored under "signing-key/<name>" in PostgreSQL, passing the given
 * secret to the sealed-secret store. It also supplies a freshly generated key for when nothing is
 * stored yet. Only the seed is kept in the row, and the key pair is rebuilt from it.
 */
#include "uvo/auth/pg_signing_key.h"

#include <sodium.h>

#include "uvo/auth/crypto.h"

namespace uvo::auth {

backend::Result<SigningKey> load_or_create_shared_signing_key(postgres::ConnectionPool& pool, const std::string& name,
                                                              const std::string& secret) {
  ensure_sodium();
  auto stored = postgres::load_or_create_sealed_secret(pool, "signing-key/" + name, secret, [] {
    SigningKey fresh = generate_signing_key();
    // libsodium's secret key begins with its seed, so its first crypto_sign_SEEDBYTES bytes are
    // enough to rebuild the whole pair.
    postgres::SharedSecret out{fresh.kid, fresh.secret_key.substr(0, crypto_sign_SEEDBYTES)};
    sodium_memzero(fresh.secret_key.data(), fresh.secret_key.size());
    return out;
  });
  if (!stored.ok()) return stored.status();
  // signing_key_from_seed reads exactly crypto_sign_SEEDBYTES bytes, so a stored value of any
  // other length is refused here.
  if (stored->bytes.size() != crypto_sign_SEEDBYTES) {
    return backend::error(backend::Code::kInternal, "the signing key " + name + " in the database is damaged");
  }
  SigningKey key = signing_key_from_seed(stored->bytes, stored->id);
  sodium_memzero(stored->bytes.data(), stored->bytes.size());
  return key;
}

}  // namespace uvo::auth
