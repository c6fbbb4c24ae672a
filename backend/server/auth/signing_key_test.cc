/*
 * Tests the file-backed signing key. It must be created with owner-only mode in missing folders
 * and reload unchanged. A loosened mode must be tightened on load, and malformed contents must be
 * refused.
 */
#include "uvo/auth/signing_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "uvo/auth/crypto.h"

namespace uvo::auth {
namespace {

namespace fs = std::filesystem;

// A randomly named folder, removed with everything in it when the object goes out of scope.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("uvo-auth-test-" + random_hex(6));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(SigningKey, CreatedOncePrivateAndReloaded) {
  TempDir dir;
  auto file = dir.path / "keys" / "signing-key.json";
  auto first = load_or_create_signing_key(file);
  ASSERT_TRUE(first.ok()) << first.status().message;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto second = load_or_create_signing_key(file);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->kid, second->kid);
  EXPECT_EQ(first->public_key, second->public_key);
  EXPECT_EQ(first->secret_key, second->secret_key);
  // Ed25519 public keys are 32 bytes.
  EXPECT_EQ(first->public_key.size(), 32u);
}

TEST(SigningKey, LoosenedModeIsTightenedAndJunkRefused) {
  TempDir dir;
  auto file = dir.path / "k.json";
  ASSERT_TRUE(load_or_create_signing_key(file).ok());
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(load_or_create_signing_key(file).ok());
  struct stat st {};
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Each string fails a different check: not JSON, no kid or seed, a seed of the wrong length, and
  // an array instead of an object.
  for (const char* junk : {"", "{}", "{\"kid\":\"a\",\"seed\":\"short\"}", "[1,2]"}) {
    // Overwriting in place keeps the file present, so loading takes the read path.
    std::ofstream(file, std::ios::trunc) << junk;
    EXPECT_FALSE(load_or_create_signing_key(file).ok()) << junk;
  }
}

}  // namespace
}  // namespace uvo::auth
