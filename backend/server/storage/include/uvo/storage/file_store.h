#pragma once
// The file store: objects addressed by a path inside the bucket. One interface with two engines: bytes
// kept under the data folder in files with random names (an object's path is never used as a file-system
// path) with their metadata in SQLite, or bytes and metadata together in the PostgreSQL database several
// nodes share.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "uvo/backend/status.h"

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
  std::string blob;      // the random name of this version of the content
};

// True when `path` is an acceptable object path: 1 to 1024 bytes of valid UTF-8 without control
// characters, no empty, "." or ".." segments.
bool valid_object_path(std::string_view path);

// Milliseconds since the Unix epoch now: the creation and update times of objects.
int64_t object_time_now_ms();

// A thread-safe file store.
class FileStore {
 public:
  // Opens (creating when missing) the store under `dir`: `dir`/files.db and `dir`/blobs/.
  static backend::Result<std::unique_ptr<FileStore>> open(const std::filesystem::path& dir);
  // Opens the store in the PostgreSQL database at `url` (schema migrated first).
  static backend::Result<std::unique_ptr<FileStore>> open_postgres(const std::string& url);
  virtual ~FileStore() = default;

  // Writes (or replaces) the object at `path`; durable when it returns. A replaced object keeps its token.
  virtual backend::Result<ObjectMeta> put(const std::string& path, std::string_view bytes,
                                          const std::string& content_type) = 0;
  // The metadata of an object, if stored.
  virtual std::optional<ObjectMeta> stat(const std::string& path) = 0;
  // The content of an object; not-found when that version of it is gone.
  virtual backend::Result<std::string> read(const ObjectMeta& meta) = 0;
  // Removes an object; false when there was none.
  virtual bool remove(const std::string& path) = 0;
  // Removes every object whose path starts with `prefix`; returns how many.
  virtual int remove_prefix(const std::string& prefix) = 0;
  // The total size of the files whose path starts with `prefix`.
  virtual int64_t bytes_under(const std::string& prefix) = 0;
};

// What every engine stores for new content: the type (application/octet-stream when none, at most 200
// bytes), size, MD5 and a fresh random blob name; token and times are left to the engine.
ObjectMeta describe_content(const std::string& path, std::string_view bytes, const std::string& content_type);

}  // namespace uvo::storage
