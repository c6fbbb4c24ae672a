#pragma once
// Secrets every node must share (token signing keys, the calendar feed key), kept in the shared database
// sealed (XChaCha20-Poly1305) with a key derived from a secret each node is given (UVO_KEY_SECRET): the
// database, its replicas and its backups never hold them in the clear.
#include <functional>
#include <string>

#include "uvo/postgres/pool.h"

namespace uvo::postgres {

// The setting holding the nodes' shared sealing secret.
inline constexpr const char* kKeySecretSetting = "UVO_KEY_SECRET";
// The shortest sealing secret accepted, in characters.
inline constexpr size_t kMinKeySecretLength = 32;

// A secret with the public id it is known by (a key id; may be empty).
struct SharedSecret {
  std::string id;
  std::string bytes;
};

// The secret named `name`: the one a node stored first, or `make()`'s, stored sealed now when none is.
// Failed-precondition when `key_secret` is shorter than kMinKeySecretLength or does not open the stored
// secret (the nodes were given different secrets).
Result<SharedSecret> load_or_create_sealed_secret(ConnectionPool& pool, const std::string& name,
                                                  const std::string& key_secret,
                                                  const std::function<SharedSecret()>& make);

}  // namespace uvo::postgres
