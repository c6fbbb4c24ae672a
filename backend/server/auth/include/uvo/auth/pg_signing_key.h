#pragma once
// Signing keys kept in the PostgreSQL database several nodes share, so that an ID token one node signs
// verifies on every other. The seed is stored sealed with the nodes' shared secret (sealed_secret.h).
#include <string>

#include "uvo/auth/signing_key.h"
#include "uvo/postgres/pool.h"
#include "uvo/postgres/sealed_secret.h"

namespace uvo::auth {

using postgres::kKeySecretSetting;

// The key named `name` ("id-token", "dev-idp"), created and stored sealed when no node has made it yet.
// Failed-precondition when `secret` is too short or does not open the stored key.
backend::Result<SigningKey> load_or_create_shared_signing_key(postgres::ConnectionPool& pool, const std::string& name,
                                                              const std::string& secret);

}  // namespace uvo::auth
