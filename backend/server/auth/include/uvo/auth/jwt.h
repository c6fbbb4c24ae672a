#pragma once
// Compact JSON Web Tokens: EdDSA signing, parsing, and verification against JWKS keys (EdDSA, RS256).
#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/auth/signing_key.h"
#include "uvo/backend/status.h"

namespace uvo::auth {

// A token split into its parts; nothing about it is trusted until a verify_* call says so.
struct Jwt {
  boost::json::object header;
  boost::json::object payload;
  std::string signing_input;  // "<header>.<payload>" as received
  std::string signature;      // raw bytes
};

// One public key of a JWKS document.
struct Jwk {
  std::string kid;
  std::string kty;  // "OKP" (Ed25519) or "RSA"
  std::string x;    // OKP: 32 raw bytes
  std::string n;    // RSA modulus, raw big-endian bytes
  std::string e;    // RSA exponent, raw big-endian bytes
};

// Signs `claims` with `key` as a compact JWT (alg EdDSA, typ JWT, kid of the key).
std::string sign_jwt(const SigningKey& key, const boost::json::object& claims);

// Splits and decodes a compact JWT; fails on anything malformed.
backend::Result<Jwt> parse_jwt(std::string_view token);
// The text claim `name` of a token part, or "" when it is missing or not text.
std::string claim_string(const boost::json::object& part, const char* name);
// The numeric claim `name` of a token part as whole seconds, or 0 when it is missing or not a number.
int64_t claim_int(const boost::json::object& part, const char* name);

// True when the token's signature verifies with `key`; the header's alg must fit the key type.
bool verify_jwt_signature(const Jwt& jwt, const Jwk& key);

// The public half of `key` as a JWK.
Jwk public_jwk(const SigningKey& key);

// Parses a JWKS document ({"keys":[...]}); keys of unknown types are skipped.
backend::Result<std::vector<Jwk>> parse_jwks(std::string_view json);

// Serialises keys as a JWKS document.
boost::json::object jwks_json(const std::vector<Jwk>& keys);

}  // namespace uvo::auth
