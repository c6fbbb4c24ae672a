#pragma once
// Ed25519 signing keys, generated once and kept in the server's data folder.
#include <filesystem>
#include <string>

#include "uvo/backend/status.h"

namespace uvo::auth {

// One Ed25519 key pair with its key id.
struct SigningKey {
  std::string kid;         // published in JWT headers and the JWKS
  std::string public_key;  // 32 raw bytes
  std::string secret_key;  // 64 raw bytes (libsodium's seed + public key form)
};

// The key pair of a 32-byte seed.
SigningKey signing_key_from_seed(const std::string& seed, std::string kid);

// A fresh random key pair.
SigningKey generate_signing_key();

// Reads the key kept in `file`, or creates it (mode 0600, written atomically) when the file is missing.
backend::Result<SigningKey> load_or_create_signing_key(const std::filesystem::path& file);

}  // namespace uvo::auth
