/*
 * Builds, parses and checks compact JWTs and JWK sets. sign_jwt signs with an Ed25519 key through
 * libsodium. parse_jwt splits a token into its decoded header, payload, signing input and raw
 * signature, and verify_jwt_signature checks that signature against one Jwk, with libsodium for
 * EdDSA and OpenSSL for RS256. parse_jwks and jwks_json convert between JWKS documents and Jwk
 * values holding raw decoded key bytes, and public_jwk turns the server's own key into the OKP
 * form both of them use. The claim helpers read payload fields leniently, returning empty or zero
 * when a field is absent or of another type, so callers must treat those defaults as missing.
 */
#include "uvo/auth/jwt.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <sodium.h>

#include <memory>

#include "uvo/auth/crypto.h"

namespace uvo::auth {

using backend::Result;
using backend::Status;
namespace {

// Every parse failure becomes kUnauthenticated with the client code auth/invalid-credential, so
// callers can pass it on unchanged; `why` only supplies the end of the message.
Status malformed(const std::string& why) {
  return backend::error(backend::Code::kUnauthenticated, "Malformed token: " + why, "auth/invalid-credential");
}

// Empty when the field is missing or not a string, so a header without a string "alg" matches
// neither branch of verify_jwt_signature and fails.
std::string str_field(const boost::json::object& o, const char* name) {
  const auto* v = o.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Builds an RSA public key from the JWK's raw modulus and exponent bytes, then checks a SHA-256
// signature over signing_input. Each OpenSSL object is owned by a unique_ptr with its free
// function, so every early return releases whatever was built so far.
bool verify_rs256(const Jwt& jwt, const Jwk& key) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> n(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(key.n.data()), static_cast<int>(key.n.size()), nullptr),
      BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> e(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(key.e.data()), static_cast<int>(key.e.size()), nullptr),
      BN_free);
  // Moduli shorter than 2048 bits are refused before any key is built; n or e failing to convert
  // also ends in false.
  if (!n || !e || BN_num_bits(n.get()) < 2048) return false;
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    return false;
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(bld.get()), OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> kctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                   EVP_PKEY_CTX_free);
  // EVP_PKEY_fromdata writes the new key into raw, which is wrapped for freeing only after
  // creation has succeeded.
  EVP_PKEY* raw = nullptr;
  if (!params || !kctx || EVP_PKEY_fromdata_init(kctx.get()) <= 0 ||
      EVP_PKEY_fromdata(kctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(raw, EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) <= 0) return false;
  // Only an exact 1 counts as valid; 0 and negative error codes both reject.
  return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(jwt.signature.data()), jwt.signature.size(),
                          reinterpret_cast<const unsigned char*>(jwt.signing_input.data()),
                          jwt.signing_input.size()) == 1;
}

}  // namespace

// The header always names EdDSA and the key's kid. The signing input is the base64url header and
// claims joined by a dot, and the detached Ed25519 signature is appended as the third base64url
// part. key.secret_key must be in libsodium's 64-byte form.
std::string sign_jwt(const SigningKey& key, const boost::json::object& claims) {
  ensure_sodium();
  boost::json::object header{{"alg", "EdDSA"}, {"typ", "JWT"}, {"kid", key.kid}};
  std::string input =
      base64url_encode(boost::json::serialize(header)) + "." + base64url_encode(boost::json::serialize(claims));
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                       reinterpret_cast<const unsigned char*>(key.secret_key.data()));
  return input + "." + base64url_encode(std::string_view(reinterpret_cast<char*>(sig), sizeof sig));
}

Result<Jwt> parse_jwt(std::string_view token) {
  // Tokens over 16384 bytes are refused before any decoding.
  if (token.size() > 16384) return malformed("too long");
  auto d1 = token.find('.');
  // d2 is the second dot; it stays npos when there is no first dot. A further dot after d2 means
  // more than three parts. Example: "a.b" has d1 = 1 and no second dot, so it is refused here.
  auto d2 = d1 == std::string_view::npos ? d1 : token.find('.', d1 + 1);
  if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos)
    return malformed("expected three parts");
  auto h = base64url_decode(token.substr(0, d1));
  auto p = base64url_decode(token.substr(d1 + 1, d2 - d1 - 1));
  auto s = base64url_decode(token.substr(d2 + 1));
  if (!h || !p || !s) return malformed("bad encoding");
  boost::system::error_code ec1, ec2;
  auto hv = boost::json::parse(*h, ec1);
  auto pv = boost::json::parse(*p, ec2);
  // Both parts must parse and be JSON objects; an array or a bare number is refused.
  if (ec1 || ec2 || !hv.is_object() || !pv.is_object()) return malformed("bad JSON");
  Jwt jwt;
  jwt.header = std::move(hv.as_object());
  jwt.payload = std::move(pv.as_object());
  // The signing input is the original encoded text up to the second dot, not a re-serialisation,
  // so the signature is checked over exactly the bytes that were signed.
  jwt.signing_input = std::string(token.substr(0, d2));
  jwt.signature = std::move(*s);
  return jwt;
}

bool verify_jwt_signature(const Jwt& jwt, const Jwk& key) {
  ensure_sodium();
  const std::string alg = str_field(jwt.header, "alg");
  // The algorithm comes from the token but must pair with the key's type: an OKP key accepts only
  // EdDSA and an RSA key only RS256. Relabelling a token's alg therefore cannot make it verify
  // under the other kind of key, and any other alg returns false.
  if (key.kty == "OKP" && alg == "EdDSA") {
    // Wrong lengths are refused up front because libsodium reads fixed-size buffers.
    if (key.x.size() != crypto_sign_PUBLICKEYBYTES || jwt.signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(jwt.signature.data()),
                                       reinterpret_cast<const unsigned char*>(jwt.signing_input.data()),
                                       jwt.signing_input.size(),
                                       reinterpret_cast<const unsigned char*>(key.x.data())) == 0;
  }
  if (key.kty == "RSA" && alg == "RS256") return verify_rs256(jwt, key);
  return false;
}

// Copies only the kid and the 32-byte public key; the secret key never enters the Jwk.
Jwk public_jwk(const SigningKey& key) {
  Jwk jwk;
  jwk.kid = key.kid;
  jwk.kty = "OKP";
  jwk.x = key.public_key;
  return jwk;
}

// Fails with kUnavailable only when the document is not a JSON object or has no "keys" array. Keys
// that are not objects, have another type or curve, or fail base64url decoding are skipped, so the
// result may be empty.
Result<std::vector<Jwk>> parse_jwks(std::string_view json) {
  boost::system::error_code ec;
  auto doc = boost::json::parse(json, ec);
  if (ec || !doc.is_object())
    return backend::error(backend::Code::kUnavailable, "JWKS is not a JSON object", "internal");
  const auto* keys = doc.as_object().if_contains("keys");
  if (!keys || !keys->is_array()) return backend::error(backend::Code::kUnavailable, "JWKS has no keys", "internal");
  std::vector<Jwk> out;
  for (const auto& v : keys->as_array()) {
    if (!v.is_object()) continue;
    const auto& o = v.as_object();
    Jwk k;
    k.kid = str_field(o, "kid");
    k.kty = str_field(o, "kty");
    if (k.kty == "OKP" && str_field(o, "crv") == "Ed25519") {
      auto x = base64url_decode(str_field(o, "x"));
      if (!x) continue;
      k.x = std::move(*x);
    } else if (k.kty == "RSA") {
      auto n = base64url_decode(str_field(o, "n"));
      auto e = base64url_decode(str_field(o, "e"));
      if (!n || !e) continue;
      k.n = std::move(*n);
      k.e = std::move(*e);
    } else {
      continue;
    }
    out.push_back(std::move(k));
  }
  return out;
}

// Any key whose kty is not OKP is written in RSA form from n and e. parse_jwks only yields OKP and
// RSA keys, so its output round-trips through here.
boost::json::object jwks_json(const std::vector<Jwk>& keys) {
  boost::json::array arr;
  for (const auto& k : keys) {
    if (k.kty == "OKP") {
      arr.push_back(boost::json::object{{"kty", "OKP"},
                                        {"crv", "Ed25519"},
                                        {"alg", "EdDSA"},
                                        {"use", "sig"},
                                        {"kid", k.kid},
                                        {"x", base64url_encode(k.x)}});
    } else {
      arr.push_back(boost::json::object{{"kty", "RSA"},
                                        {"alg", "RS256"},
                                        {"use", "sig"},
                                        {"kid", k.kid},
                                        {"n", base64url_encode(k.n)},
                                        {"e", base64url_encode(k.e)}});
    }
  }
  return boost::json::object{{"keys", std::move(arr)}};
}

// Same rule as str_field: empty for a missing or non-string claim.
std::string claim_string(const boost::json::object& part, const char* name) {
  const auto* v = part.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Accepts signed, unsigned and floating JSON numbers, truncating a fraction toward zero (1.9 gives
// 1); a missing or non-numeric claim gives 0.
int64_t claim_int(const boost::json::object& part, const char* name) {
  const auto* v = part.if_contains(name);
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return static_cast<int64_t>(v->as_uint64());
  if (v->is_double()) return static_cast<int64_t>(v->as_double());
  return 0;
}

}  // namespace uvo::auth
