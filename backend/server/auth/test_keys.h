/*
 * Wraps a freshly generated 2048-bit OpenSSL RSA key, gives its public modulus and exponent as a
 * Jwk, and signs claim objects into compact JWTs. The object owns its single EVP_PKEY and frees it
 * on destruction, which is why copying is deleted.
 */
#pragma once
// Test helper: an RSA key made with OpenSSL, and RS256 signing, to act as an outside identity provider.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <boost/json.hpp>
#include <string>

#include "uvo/auth/crypto.h"
#include "uvo/auth/jwt.h"

namespace uvo::auth::testing {

class RsaKey {
 public:
  explicit RsaKey(std::string kid) : kid_(std::move(kid)) { pkey_ = EVP_RSA_gen(2048); }
  ~RsaKey() { EVP_PKEY_free(pkey_); }
  RsaKey(const RsaKey&) = delete;
  RsaKey& operator=(const RsaKey&) = delete;

  Jwk jwk() const {
    Jwk k;
    k.kid = kid_;
    k.kty = "RSA";
    k.n = bn(OSSL_PKEY_PARAM_RSA_N);
    k.e = bn(OSSL_PKEY_PARAM_RSA_E);
    return k;
  }

  // alg is only written into the header; the signature is always RSA with SHA-256, whatever alg
  // says.
  std::string sign(const boost::json::object& claims, const std::string& alg = "RS256") const {
    boost::json::object header{{"alg", alg}, {"kid", kid_}, {"typ", "JWT"}};
    std::string input =
        base64url_encode(boost::json::serialize(header)) + "." + base64url_encode(boost::json::serialize(claims));
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, pkey_);
    size_t len = 0;
    // The first call with a null buffer reports the maximum signature size. The second call writes
    // the signature, and resize trims to the length actually written.
    EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::string sig(len, '\0');
    EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(input.data()), input.size());
    EVP_MD_CTX_free(md);
    sig.resize(len);
    return input + "." + base64url_encode(sig);
  }

 private:
  // Returns the named parameter as raw unsigned big-endian bytes with no leading zero padding, not
  // base64url.
  std::string bn(const char* name) const {
    BIGNUM* b = nullptr;
    EVP_PKEY_get_bn_param(pkey_, name, &b);
    std::string out(BN_num_bytes(b), '\0');
    BN_bn2bin(b, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(b);
    return out;
  }
  std::string kid_;
  EVP_PKEY* pkey_ = nullptr;
};

}  // namespace uvo::auth::testing
