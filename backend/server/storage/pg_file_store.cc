// The file store in the PostgreSQL database several nodes share: each object's bytes (bytea) in the same
// row as its metadata, so a file uploaded through one node is read through any other, a replacement is
// one atomic step, and the database's backups hold the files with everything else.
#include "uvo/backend/random.h"
#include "uvo/postgres/state_pool.h"
#include "uvo/storage/file_store.h"

namespace uvo::storage {

using backend::Code;
using backend::Result;
using postgres::integer;
using postgres::Param;
using postgres::text;

namespace {

constexpr const char* kObjectFields = "path, size, content_type, token, created_ms, updated_ms, md5, blob";

// The smallest text after every text starting with `prefix`, or "" when there is none handy (the last
// byte is not ASCII); bounds the scan of a path range.
std::string prefix_end(const std::string& prefix) {
  if (prefix.empty() || static_cast<unsigned char>(prefix.back()) >= 0x7f) return {};
  std::string end = prefix;
  end.back() = static_cast<char>(end.back() + 1);
  return end;
}

// The condition "path starts with $1", with $2 the prefix_end bound ('' for none).
constexpr const char* kUnderPrefix = "path >= $1 AND ($2 = '' OR path < $2) AND starts_with(path, $1)";

class PgFileStore final : public FileStore {
 public:
  explicit PgFileStore(std::unique_ptr<postgres::ConnectionPool> pool) : pool_(std::move(pool)) {}

  Result<ObjectMeta> put(const std::string& path, std::string_view bytes, const std::string& content_type) override {
    if (!valid_object_path(path)) return backend::error(Code::kInvalidArgument, "Invalid file path.");
    ObjectMeta meta = describe_content(path, bytes, content_type);
    meta.token = backend::random_hex(16);
    meta.created_ms = meta.updated_ms = object_time_now_ms();
    // One statement: a replaced object keeps its token and creation time, whichever node replaces it.
    auto rows =
        query(std::string("INSERT INTO storage_objects (") + kObjectFields +
                  ", content) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (path) DO UPDATE SET "
                  "size = excluded.size, content_type = excluded.content_type, updated_ms = "
                  "excluded.updated_ms, md5 = excluded.md5, blob = excluded.blob, content = excluded.content "
                  "RETURNING token, created_ms",
              {text(meta.path), integer(meta.size), text(meta.content_type), text(meta.token), integer(meta.created_ms),
               integer(meta.updated_ms), text(meta.md5_hash), text(meta.blob), postgres::bytes(std::string(bytes))});
    if (!rows.ok() || rows->size() != 1) {
      return backend::error(rows.ok() ? Code::kInternal : rows.status().code, "cannot store the file");
    }
    meta.token = rows->bytes(0, 0);
    meta.created_ms = rows->integer(0, 1);
    return meta;
  }

  std::optional<ObjectMeta> stat(const std::string& path) override {
    auto rows = query(std::string("SELECT ") + kObjectFields + " FROM storage_objects WHERE path = $1", {text(path)});
    if (!rows.ok() || rows->size() == 0) return std::nullopt;
    return ObjectMeta{rows->bytes(0, 0),   rows->integer(0, 1), rows->bytes(0, 2), rows->bytes(0, 3),
                      rows->integer(0, 4), rows->integer(0, 5), rows->bytes(0, 6), rows->bytes(0, 7)};
  }

  Result<std::string> read(const ObjectMeta& meta) override {
    auto rows =
        query("SELECT content FROM storage_objects WHERE path = $1 AND blob = $2", {text(meta.path), text(meta.blob)});
    if (!rows.ok()) return backend::error(rows.status().code, "The file could not be read.");
    if (rows->size() == 0) return backend::error(Code::kNotFound, "The file does not exist.");
    return rows->bytes(0, 0);
  }

  bool remove(const std::string& path) override {
    auto rows = query("DELETE FROM storage_objects WHERE path = $1", {text(path)});
    return rows.ok() && rows->affected() > 0;
  }

  int remove_prefix(const std::string& prefix) override {
    auto rows = query(std::string("DELETE FROM storage_objects WHERE ") + kUnderPrefix,
                      {text(prefix), text(prefix_end(prefix))});
    return rows.ok() ? static_cast<int>(rows->affected()) : 0;
  }

  int64_t bytes_under(const std::string& prefix) override {
    auto rows = query(std::string("SELECT coalesce(sum(size), 0)::bigint FROM storage_objects WHERE ") + kUnderPrefix,
                      {text(prefix), text(prefix_end(prefix))});
    return rows.ok() && rows->size() == 1 ? rows->integer(0, 0) : 0;
  }

 private:
  Result<postgres::Rows> query(const std::string& sql, const std::vector<Param>& params) {
    auto lease = pool_->acquire();
    if (!lease.ok()) return lease.status();
    return (*lease)->query(sql, params);
  }

  std::unique_ptr<postgres::ConnectionPool> pool_;
};

}  // namespace

Result<std::unique_ptr<FileStore>> FileStore::open_postgres(const std::string& url) {
  auto pool = postgres::open_state_pool(url);
  if (!pool.ok()) return pool.status();
  return std::unique_ptr<FileStore>(std::make_unique<PgFileStore>(std::move(pool.value())));
}

}  // namespace uvo::storage
