/*
 * Keeps uploaded objects on local disk. Each object's bytes sit in a file under blobs/ with a
 * random hex name. A SQLite table keyed by object path holds its size, type, download token,
 * times, MD5 and blob name. FileStore::open prepares the folder and database and returns a
 * LocalFileStore. put writes the content durably first, then points the row at it, and unlinks the
 * previous blob only after the row changed. Removals delete rows under the mutex and unlink their
 * blobs afterwards, outside it.
 */
#include "uvo/storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "uvo/backend/random.h"
#include "uvo/backend/sqlite_statement.h"

namespace uvo::storage {
namespace {

using backend::Code;
using backend::error;
using backend::random_hex;

// Original-alphabet base64 with padding; the encoded length includes a trailing NUL, which the
// resize cuts off (16 digest bytes give 24 characters).
std::string md5_base64(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
  std::string out(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), md, len, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return out;
}

using Stmt = backend::SqliteStatement;

// Column order is positional: read_meta's indices and the insert's binds 1 to 8 follow this list.
constexpr const char* kColumns = "path, size, content_type, token, created_ms, updated_ms, md5, blob";

ObjectMeta read_meta(Stmt& s) {
  return ObjectMeta{s.text(0), s.integer(1), s.text(2), s.text(3), s.integer(4), s.integer(5), s.text(6), s.text(7)};
}

// Only 32 lowercase hex characters pass, so a name read from the database is joined into a path
// under blobs/ only in that form. An empty name, as when no row existed, fails and nothing is
// unlinked.
bool valid_blob_name(const std::string& blob) {
  if (blob.size() != 32) return false;
  for (char c : blob)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

class LocalFileStore final : public FileStore {
 public:
  LocalFileStore(sqlite3* db, std::filesystem::path dir) : db_(db), dir_(std::move(dir)) {}
  ~LocalFileStore() override;
  backend::Result<ObjectMeta> put(const std::string& path, std::string_view bytes,
                                  const std::string& content_type) override;
  std::optional<ObjectMeta> stat(const std::string& path) override;
  backend::Result<std::string> read(const ObjectMeta& meta) override;
  bool remove(const std::string& path) override;
  int remove_prefix(const std::string& prefix) override;
  int64_t bytes_under(const std::string& prefix) override;

 private:
  std::filesystem::path blob_path(const std::string& blob) const;
  // Held around every statement on db_, so one store runs one query at a time; blob file I/O
  // happens outside it.
  std::mutex mu_;
  sqlite3* db_;
  std::filesystem::path dir_;
};

}  // namespace

ObjectMeta describe_content(const std::string& path, std::string_view bytes, const std::string& content_type) {
  ObjectMeta meta;
  meta.path = path;
  meta.size = static_cast<int64_t>(bytes.size());
  // An empty type falls back to a generic binary type, and a long one is cut to its first 200
  // bytes. Token and times are left for put to fill.
  meta.content_type = content_type.empty() ? "application/octet-stream" : content_type.substr(0, 200);
  meta.md5_hash = md5_base64(bytes);
  meta.blob = random_hex(16);
  return meta;
}

int64_t object_time_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool valid_object_path(std::string_view path) {
  if (path.empty() || path.size() > 1024) return false;
  // Control characters and malformed UTF-8 are refused.
  for (size_t i = 0; i < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // Derives the byte length of each UTF-8 sequence from its lead byte, where 0 means invalid:
    // 0xFF has no valid pattern, so "bad\xff" is refused.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > path.size()) return false;
    if (len == 1 && (c < 0x20 || c == 0x7f)) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(path[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  // Splits on '/' and refuses an empty, "." or ".." segment; this covers a leading slash, a
  // trailing slash and "//".
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view seg = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

backend::Result<std::unique_ptr<FileStore>> FileStore::open(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir / "blobs", ec);
  if (ec) return error(Code::kInternal, "cannot create " + (dir / "blobs").string());
  // Private whatever the umask: made 0600 before SQLite opens it (its journals take the same mode).
  if (int fd = ::open(((dir / "files.db").string()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
    (void)::fchmod(fd, 0600);
    ::close(fd);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "files.db").c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return error(Code::kInternal, "cannot open the file store's database");
  }
  // Another connection's lock is waited on for up to 5000 ms before a statement fails as busy.
  sqlite3_busy_timeout(db, 5000);
  char* err = nullptr;
  // WAL with full sync makes each committed metadata change durable before the call returns.
  if (sqlite3_exec(db, R"sql(
        PRAGMA journal_mode=WAL;
        PRAGMA synchronous=FULL;
        CREATE TABLE IF NOT EXISTS objects(
          path TEXT PRIMARY KEY, size INTEGER NOT NULL, content_type TEXT NOT NULL, token TEXT NOT NULL,
          created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL, md5 TEXT NOT NULL, blob TEXT NOT NULL);
      )sql",
                   nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    sqlite3_close(db);
    return error(Code::kInternal, "file store: " + msg);
  }
  // The store takes ownership of db and closes it in its destructor.
  return std::unique_ptr<FileStore>(std::make_unique<LocalFileStore>(db, dir));
}

LocalFileStore::~LocalFileStore() { sqlite3_close(db_); }

std::filesystem::path LocalFileStore::blob_path(const std::string& blob) const {
  // Blobs are spread into subfolders by their first two characters: blob "ab12…" lives at
  // blobs/ab/ab12….
  return dir_ / "blobs" / blob.substr(0, 2) / blob;
}

backend::Result<ObjectMeta> LocalFileStore::put(const std::string& path, std::string_view bytes,
                                                const std::string& content_type) {
  if (!valid_object_path(path)) return error(Code::kInvalidArgument, "Invalid file path.");
  ObjectMeta meta = describe_content(path, bytes, content_type);
  // The content first, durably, under a fresh random name; then the metadata points at it.
  auto file = blob_path(meta.blob);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  auto tmp = file;
  tmp += ".part";
  // O_EXCL never opens an existing file, and the ".part" suffix keeps a half-written file apart
  // from complete blobs until the rename.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return error(Code::kInternal, "cannot store the file");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // write may store fewer bytes than asked, so the loop continues from `done`; an error or
    // zero-byte write stops it, and the size check below then fails.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // fsync before the rename, so the blob's name appears only for content already on disk.
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return error(Code::kInternal, "cannot store the file");
  }
  std::string old_blob;
  {
    std::lock_guard lock(mu_);
    const int64_t now = object_time_now_ms();
    Stmt sel(db_, "SELECT token, created_ms, blob FROM objects WHERE path=?");
    sel.bind(1, path);
    // An existing row keeps its token and creation time, so a replaced object keeps its download
    // address. Its old blob name is remembered for unlinking once the new row is stored.
    if (sel.step() == SQLITE_ROW) {
      meta.token = sel.text(0);
      meta.created_ms = sel.integer(1);
      old_blob = sel.text(2);
    } else {
      meta.token = random_hex(16);
      meta.created_ms = now;
    }
    meta.updated_ms = now;
    Stmt up(db_, (std::string("INSERT OR REPLACE INTO objects(") + kColumns + ") VALUES(?,?,?,?,?,?,?,?)").c_str());
    up.bind(1, meta.path).bind(2, meta.size).bind(3, meta.content_type).bind(4, meta.token);
    up.bind(5, meta.created_ms).bind(6, meta.updated_ms).bind(7, meta.md5_hash).bind(8, meta.blob);
    // The new blob would be unreferenced without its row, so it is unlinked.
    if (up.step() != SQLITE_DONE) {
      ::unlink(file.c_str());
      return error(Code::kInternal, "cannot store the file's metadata");
    }
  }
  // Unlinked after the lock and the committed replace, so the old content vanishes only once
  // nothing points at it.
  if (valid_blob_name(old_blob)) ::unlink(blob_path(old_blob).c_str());
  return meta;
}

std::optional<ObjectMeta> LocalFileStore::stat(const std::string& path) {
  std::lock_guard lock(mu_);
  Stmt s(db_, (std::string("SELECT ") + kColumns + " FROM objects WHERE path=?").c_str());
  s.bind(1, path);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return read_meta(s);
}

backend::Result<std::string> LocalFileStore::read(const ObjectMeta& meta) {
  if (!valid_blob_name(meta.blob)) return error(Code::kInternal, "bad blob name");
  int fd = ::open(blob_path(meta.blob).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error(Code::kNotFound, "The file does not exist.");
  std::string out;
  // Reads exactly meta.size bytes, the size recorded by put. A file shorter than that fails as
  // internal, while a missing file is reported as not found.
  out.resize(static_cast<size_t>(meta.size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != out.size()) return error(Code::kInternal, "The file could not be read.");
  return out;
}

bool LocalFileStore::remove(const std::string& path) {
  std::string blob;
  {
    std::lock_guard lock(mu_);
    // RETURNING yields the blob name of the deleted row, so the file can be unlinked without a
    // second query.
    Stmt s(db_, "DELETE FROM objects WHERE path=? RETURNING blob");
    s.bind(1, path);
    if (s.step() != SQLITE_ROW) return false;
    blob = s.text(0);
    // Drains the statement so it runs to completion before the lock is released.
    while (s.step() == SQLITE_ROW) {
    }
  }
  if (valid_blob_name(blob)) ::unlink(blob_path(blob).c_str());
  return true;
}

int LocalFileStore::remove_prefix(const std::string& prefix) {
  std::vector<std::string> blobs;
  {
    std::lock_guard lock(mu_);
    // substr comparison rather than LIKE, so that '%' and '_' in the prefix are plain characters.
    Stmt s(db_, "DELETE FROM objects WHERE substr(path, 1, length(?1)) = ?1 RETURNING blob");
    // An empty prefix compares a zero-length substring, so it matches every row.
    s.bind(1, prefix);
    while (s.step() == SQLITE_ROW) blobs.push_back(s.text(0));
  }
  for (const auto& b : blobs)
    if (valid_blob_name(b)) ::unlink(blob_path(b).c_str());
  // The count is the number of rows deleted, including any whose blob name failed the check.
  return static_cast<int>(blobs.size());
}

int64_t LocalFileStore::bytes_under(const std::string& prefix) {
  std::lock_guard lock(mu_);
  // COALESCE turns the SUM of no rows into 0 instead of NULL.
  Stmt s(db_, "SELECT COALESCE(SUM(size), 0) FROM objects WHERE substr(path, 1, length(?1)) = ?1");
  s.bind(1, prefix);
  return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

}  // namespace uvo::storage
