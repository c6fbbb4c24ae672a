#pragma once
// The file store: objects addressed by a path inside the bucket, their bytes kept under the data folder
// in files with random names (an object's path is never used as a file-system path) and their metadata
// in SQLite.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "uvo/backend/status.h"

struct sqlite3;

namespace uvo::storage {

// What is known about one stored object.
struct ObjectMeta {
  std::string path;
  int64_t size = 0;
  std::string content_type;
  std::string token;  // the secret of its download address
  int64_t created_ms = 0;
  int64_t updated_ms = 0;
  std::string md5_hash;  // base64 of the MD5 of the content
  std::string blob;      // the random file name of the content
};

// True when `path` is an acceptable object path: 1 to 1024 bytes of valid UTF-8 without control
// characters, no empty, "." or ".." segments.
bool valid_object_path(std::string_view path);

class FileStore {
 public:
  // Opens (creating when missing) the store under `dir`: `dir`/files.db and `dir`/blobs/.
  static backend::Result<std::unique_ptr<FileStore>> open(const std::filesystem::path& dir);
  ~FileStore();

  // Writes (or replaces) the object at `path`; durable when it returns. A replaced object keeps its token.
  backend::Result<ObjectMeta> put(const std::string& path, std::string_view bytes, const std::string& content_type);
  // The metadata of an object, if stored.
  std::optional<ObjectMeta> stat(const std::string& path);
  // The content of an object.
  backend::Result<std::string> read(const ObjectMeta& meta);
  // Removes an object; false when there was none.
  bool remove(const std::string& path);
  // Removes every object whose path starts with `prefix`; returns how many.
  int remove_prefix(const std::string& prefix);
  // The total size of the files whose path starts with `prefix`.
  int64_t bytes_under(const std::string& prefix);

 private:
  FileStore(sqlite3* db, std::filesystem::path dir) : db_(db), dir_(std::move(dir)) {}
  std::filesystem::path blob_path(const std::string& blob) const;
  std::mutex mu_;
  sqlite3* db_;
  std::filesystem::path dir_;
};

}  // namespace uvo::storage
