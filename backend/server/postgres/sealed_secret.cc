#include "uvo/postgres/sealed_secret.h"

#include <sodium.h>

#include <optional>

namespace uvo::postgres {
namespace {

// The sealing key: a keyed BLAKE2b digest of the secret under a fixed context, so the same secret used
// elsewhere gives a different key.
std::string sealing_key(const std::string& secret) {
  static const std::string kContext = "uvo-backend shared secret seal v1";
  std::string key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), key.size(),
                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     reinterpret_cast<const unsigned char*>(kContext.data()), kContext.size());
  return key;
}

// The seal binds the secret's name and id, so a sealed value moved to another row does not open.
std::string associated_data(const std::string& name, const std::string& id) { return name + "\n" + id; }

std::string seal(const std::string& plain, const std::string& key, const std::string& nonce, const std::string& ad) {
  std::string out(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      reinterpret_cast<unsigned char*>(out.data()), &len, reinterpret_cast<const unsigned char*>(plain.data()),
      plain.size(), reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
      reinterpret_cast<const unsigned char*>(nonce.data()), reinterpret_cast<const unsigned char*>(key.data()));
  out.resize(len);
  return out;
}

std::optional<std::string> open_sealed(const std::string& sealed, const std::string& key, const std::string& nonce,
                                       const std::string& ad) {
  if (nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
      sealed.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES)
    return std::nullopt;
  std::string plain(sealed.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  unsigned long long len = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr,
                                                 reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
                                                 reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
                                                 reinterpret_cast<const unsigned char*>(nonce.data()),
                                                 reinterpret_cast<const unsigned char*>(key.data())) != 0)
    return std::nullopt;
  plain.resize(len);
  return plain;
}

}  // namespace

Result<SharedSecret> load_or_create_sealed_secret(ConnectionPool& pool, const std::string& name,
                                                  const std::string& key_secret,
                                                  const std::function<SharedSecret()>& make) {
  if (sodium_init() < 0) return backend::error(Code::kInternal, "libsodium could not start");
  if (key_secret.size() < kMinKeySecretLength) {
    return backend::error(Code::kFailedPrecondition, std::string("With a shared database every node needs the same ") +
                                                         kKeySecretSetting + " (--key-secret) of at least " +
                                                         std::to_string(kMinKeySecretLength) +
                                                         " characters, e.g. from `openssl rand -hex 32`.");
  }
  std::string key = sealing_key(key_secret);
  auto lease = pool.acquire();
  if (!lease.ok()) return lease.status();
  auto stored = (*lease)->query("SELECT id, nonce, sealed FROM shared_secrets WHERE name = $1", {text(name)});
  if (!stored.ok()) return stored.status();
  if (stored->size() == 0) {
    // A candidate: kept only when no node has stored this secret meanwhile; every node then reads the one kept.
    SharedSecret fresh = make();
    std::string nonce(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, '\0');
    randombytes_buf(nonce.data(), nonce.size());
    std::string sealed = seal(fresh.bytes, key, nonce, associated_data(name, fresh.id));
    sodium_memzero(fresh.bytes.data(), fresh.bytes.size());
    if (auto s = (*lease)->run("INSERT INTO shared_secrets (name, id, nonce, sealed) VALUES ($1, $2, $3, $4) ON "
                               "CONFLICT (name) DO NOTHING",
                               {text(name), text(fresh.id), bytes(nonce), bytes(sealed)});
        !s.ok())
      return s;
    stored = (*lease)->query("SELECT id, nonce, sealed FROM shared_secrets WHERE name = $1", {text(name)});
    if (!stored.ok()) return stored.status();
  }
  if (stored->size() != 1) return backend::error(Code::kInternal, "the shared secret " + name + " was not kept");
  SharedSecret out{stored->bytes(0, 0), {}};
  auto plain = open_sealed(stored->bytes(0, 2), key, stored->bytes(0, 1), associated_data(name, out.id));
  sodium_memzero(key.data(), key.size());
  if (!plain) {
    return backend::error(Code::kFailedPrecondition, "The shared secret " + name +
                                                         " in the database does not open with " + kKeySecretSetting +
                                                         ": every node needs the secret the first node was given.");
  }
  out.bytes = std::move(*plain);
  return out;
}

}  // namespace uvo::postgres
