/*
 * Makes Ed25519 key pairs from 32-byte seeds, generates new ones from random seeds, and keeps one
 * key in a JSON file holding its kid and base64url seed. load_or_create_signing_key reads and
 * checks an existing file. Otherwise it generates a key and writes it through a temporary file
 * readable only by its owner, then renames that file into place, so the final path only ever
 * appears complete. Seed and serialized buffers are zeroed once used.
 */
#include "uvo/auth/signing_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "uvo/auth/crypto.h"

namespace uvo::auth {

using backend::Result;
using backend::Status;
namespace {

Status io_error(const std::filesystem::path& file, const std::string& what) {
  return backend::error(backend::Code::kInternal, "signing key " + file.string() + ": " + what);
}

}  // namespace

// The same seed always gives the same pair. seed is read for exactly crypto_sign_SEEDBYTES bytes,
// so callers must check its length first.
SigningKey signing_key_from_seed(const std::string& seed, std::string kid) {
  SigningKey key;
  key.kid = std::move(kid);
  key.public_key.resize(crypto_sign_PUBLICKEYBYTES);
  key.secret_key.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(key.public_key.data()),
                           reinterpret_cast<unsigned char*>(key.secret_key.data()),
                           reinterpret_cast<const unsigned char*>(seed.data()));
  return key;
}

SigningKey generate_signing_key() {
  ensure_sodium();
  std::string seed(crypto_sign_SEEDBYTES, '\0');
  randombytes_buf(seed.data(), seed.size());
  // The kid is a fresh random_id(16), unrelated to the key bytes.
  SigningKey key = signing_key_from_seed(seed, random_id(16));
  sodium_memzero(seed.data(), seed.size());
  return key;
}

Result<SigningKey> load_or_create_signing_key(const std::filesystem::path& file) {
  ensure_sodium();
  std::error_code ec;
  // If existence cannot be checked, ec is set and false comes back, so the create path is taken.
  if (std::filesystem::exists(file, ec)) {
    ::chmod(file.c_str(), 0600);  // keep the secret private even if someone loosened it
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code jec;
    auto doc = boost::json::parse(text.str(), jec);
    // Empty text, invalid JSON and non-object values such as an array all end here. The alg field
    // is never read.
    if (jec || !doc.is_object()) return io_error(file, "not a key file");
    const auto& obj = doc.as_object();
    const auto* kid = obj.if_contains("kid");
    const auto* seed = obj.if_contains("seed");
    if (!kid || !seed || !kid->is_string() || !seed->is_string()) return io_error(file, "missing kid or seed");
    auto raw = base64url_decode(seed->as_string());
    // A seed that does not decode to exactly crypto_sign_SEEDBYTES bytes is refused.
    if (!raw || raw->size() != crypto_sign_SEEDBYTES) return io_error(file, "bad seed");
    return signing_key_from_seed(*raw, std::string(kid->as_string()));
  }
  // Errors here are ignored; a missing directory then makes the open below fail.
  std::filesystem::create_directories(file.parent_path(), ec);
  SigningKey key = generate_signing_key();
  std::string seed = key.secret_key.substr(0, crypto_sign_SEEDBYTES);
  boost::json::object obj{{"kid", key.kid}, {"alg", "EdDSA"}, {"seed", base64url_encode(seed)}};
  std::string body = boost::json::serialize(obj) + "\n";
  sodium_memzero(seed.data(), seed.size());
  auto tmp = file;
  tmp += ".tmp-" + random_id(8);
  // O_EXCL refuses an existing name, and mode 0600 applies from creation, so the file starts out
  // readable only by its owner.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return io_error(tmp, "cannot create");
  // A short write or a failed fsync counts as failure. Calling fsync before the rename means the
  // file renamed into place already has its bytes on disk.
  bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) && ::fsync(fd) == 0;
  ::close(fd);
  sodium_memzero(body.data(), body.size());
  // rename replaces the target in one step because the temporary file sits beside it. On any
  // failure the temporary file is removed.
  if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return io_error(file, "cannot write");
  }
  return key;
}

}  // namespace uvo::auth
