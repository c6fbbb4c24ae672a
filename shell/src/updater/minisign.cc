/*
 * Parses minisign public keys and signatures from their text form, or from Base64 of that text,
 * and checks them with libsodium's Ed25519. Text is split into lines, each Base64 line goes
 * through decode_base64, and fixed byte ranges are copied into the key and signature structs.
 * verify_minisign needs both parsed values. It compares key ids, then checks the data signature,
 * over the raw bytes or over a BLAKE2b hash for the prehashed form. Last it checks the global
 * signature that ties the trusted comment to that data signature.
 */
#include "uvo/shell/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace uvo::shell {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Both parsers refuse input above 64 KiB before splitting it into lines.
constexpr std::size_t kMaxTextBytes = 64 * 1024;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// The lines of `text`, without their line ends ("\n" or "\r\n"); a final empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A trailing CR is dropped, so "a\r\nb\n" gives {"a", "b"} and CRLF text parses like LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // After a final newline the rest of the text is empty and the loop ends, so no empty last line
    // is added.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool init_sodium() {
  // The function-local static runs sodium_init once, on first use; later calls reuse the stored
  // result.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  text = trim(text);
  // Each 4 Base64 characters give at most 3 bytes, and the extra 3 cover a partial last group. For
  // "aGVsbG8=" the buffer is 9 bytes and len comes back as 5.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // No ignore set is passed, so inner whitespace or characters outside the standard alphabet stop
  // decoding. end must then reach the last character, or a valid prefix followed by junk would
  // pass. Empty input is refused outright.
  if (text.empty() ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return Result<std::string>::error("malformed Base64");
  }
  out.resize(len);
  return out;
}

std::string MinisignPublicKey::key_id_hex() const {
  // minisign stores the id little-endian and prints it as one 64-bit number, without leading zeros.
  std::uint64_t id = 0;
  // Byte 7 is shifted in first, so key_id[0] becomes the lowest byte: {0xEF, 0xCD, ..., 0x01}
  // gives 0x0123456789ABCDEF, printed as "123456789ABCDEF".
  for (int i = 7; i >= 0; --i) id = (id << 8) | key_id[static_cast<std::size_t>(i)];
  char buf[17];
  std::snprintf(buf, sizeof buf, "%" PRIX64, id);
  return buf;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  using R = Result<MinisignPublicKey>;
  if (text.size() > kMaxTextBytes) return R::error("the public key is too long");
  auto lines = lines_of(trim(text));
  std::string_view key_line;
  // Two forms are accepted: the key file's two lines (comment, then key) or the bare key line
  // alone.
  if (lines.size() == 2 && lines[0].substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix) {
    key_line = lines[1];
  } else if (lines.size() == 1) {
    key_line = lines[0];
  } else {
    return R::error("the public key is not a minisign public key");
  }
  auto raw = decode_base64(key_line);
  // A key decodes to exactly 42 bytes: 2 algorithm bytes, an 8-byte key id and a 32-byte Ed25519
  // public key.
  if (!raw.ok() || raw.value().size() != 42) return R::error("the public key is not a minisign public key");
  const std::string& bytes = raw.value();
  if (bytes.compare(0, 2, "Ed") != 0) return R::error("the public key uses an unsupported algorithm");
  MinisignPublicKey key;
  std::copy(bytes.begin() + 2, bytes.begin() + 10, key.key_id.begin());
  std::copy(bytes.begin() + 10, bytes.end(), key.key.begin());
  return key;
}

// The input is Base64 of the whole key file text, so decoding happens twice: here for the text,
// then inside for its key line.
Result<MinisignPublicKey> parse_minisign_public_key_base64(std::string_view base64) {
  auto text = decode_base64(base64);
  if (!text.ok()) return Result<MinisignPublicKey>::error("the public key is not valid Base64");
  return parse_minisign_public_key(text.value());
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  using R = Result<MinisignSignature>;
  if (text.size() > kMaxTextBytes) return R::error("the signature is too long");
  auto lines = lines_of(trim(text));
  // The four lines must be the untrusted comment, the signature, the trusted comment and the
  // global signature, in that order.
  if (lines.size() != 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    return R::error("the signature is not a minisign signature");
  }
  auto sig = decode_base64(lines[1]);
  // 74 bytes: 2 algorithm bytes, an 8-byte key id and a 64-byte signature.
  if (!sig.ok() || sig.value().size() != 74) return R::error("the signature line is malformed");
  MinisignSignature out;
  const std::string& s = sig.value();
  // "ED" marks a signature over a hash of the data, "Ed" one over the data itself, for which
  // prehashed stays false.
  if (s.compare(0, 2, "ED") == 0) {
    out.prehashed = true;
  } else if (s.compare(0, 2, "Ed") != 0) {
    return R::error("the signature uses an unsupported algorithm");
  }
  std::copy(s.begin() + 2, s.begin() + 10, out.key_id.begin());
  std::copy(s.begin() + 10, s.end(), out.signature.begin());
  // The comment is kept without its prefix, exactly as the global signature check later uses it.
  out.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global.ok() || global.value().size() != 64) return R::error("the trusted comment's signature is malformed");
  std::copy(global.value().begin(), global.value().end(), out.global_signature.begin());
  return out;
}

Result<MinisignSignature> parse_minisign_signature_base64(std::string_view base64) {
  auto text = decode_base64(base64);
  if (!text.ok()) return Result<MinisignSignature>::error("the signature is not valid Base64");
  return parse_minisign_signature(text.value());
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data) {
  if (!init_sodium()) return Status::error("the signature library failed to start");
  // A matching id proves nothing, since the Ed25519 checks below decide. The id check only gives a
  // clearer message for another key's signature. A temporary key reuses key_id_hex to print that
  // foreign id.
  if (signature.key_id != key.key_id) {
    MinisignPublicKey other;
    other.key_id = signature.key_id;
    return Status::error("the signature was made with another key (key id " + other.key_id_hex() + ", expected " +
                         key.key_id_hex() + ")");
  }
  int bad = 0;
  if (signature.prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // This is unkeyed BLAKE2b with the maximum 64-byte output. Ed25519 then verifies that hash,
    // not the data.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    bad = crypto_sign_verify_detached(signature.signature.data(), hash, sizeof hash, key.key.data());
  } else {
    bad = crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                      data.size(), key.key.data());
  }
  if (bad != 0) return Status::error("signature verification failed: the data does not match its signature");
  // The global signature covers the 64 signature bytes followed by the trusted comment. Editing
  // the comment therefore fails this second check even when the data check passed.
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global_message += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global_message.data()), global_message.size(),
                                  key.key.data()) != 0) {
    return Status::error("signature verification failed: the trusted comment does not match its signature");
  }
  return Status::success();
}

}  // namespace uvo::shell
