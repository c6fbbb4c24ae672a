#pragma once
// Verification of minisign signatures (Ed25519; the plain "Ed" form and the BLAKE2b-prehashed "ED" form),
// as made by `minisign -S`, including the global signature over the trusted comment.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "uvo/shell/result.h"

namespace uvo::shell {

// A minisign public key: its 8-byte key id and the Ed25519 key.
struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};

  // The key id as minisign prints it: upper-case hex of one 64-bit number, without leading zeros.
  std::string key_id_hex() const;
};

// A parsed minisign signature file.
struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the data
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;                       // text after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};  // over signature || trusted_comment
};

// Reads the text of a public-key file ("untrusted comment: …" then the Base64 key line), or the key line
// alone; an error for anything else.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// Reads the standard Base64 encoding of a public-key file's text (the release-signing key setting).
Result<MinisignPublicKey> parse_minisign_public_key_base64(std::string_view base64);

// Reads the text of a signature file (four lines: untrusted comment, signature, trusted comment, global
// signature); an error for anything else.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);
// Reads the standard Base64 encoding of a signature file's text (the manifest's `signature`).
Result<MinisignSignature> parse_minisign_signature_base64(std::string_view base64);

// Checks `signature` of `data` with `key`: same key id, a valid signature of the data (or of its
// BLAKE2b-512 hash for "ED"), and a valid global signature of the trusted comment.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

// Decodes standard Base64 (padding required, surrounding white space ignored); an error when malformed.
Result<std::string> decode_base64(std::string_view text);

}  // namespace uvo::shell
