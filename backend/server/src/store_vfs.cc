/*
 * Two VFSes are registered once, lazily, over SQLite's default VFS; they differ only in name, and
 * `open_file` tells them apart by pointer. Each wrapped file is one block of `szOsFile` bytes: our
 * struct first, then the platform's own file, which receives every call we do not handle. On the
 * writer VFS, log files copy consecutive writes into a heap buffer. That buffer is written out in
 * calls of at most 64 KiB at 8 MiB, before any other call on the file, and on close. On the
 * checkpointer VFS, main database files are paced: after each 128 KiB written, the kernel is made
 * to write the file back and wait for it, then the thread sleeps 1 ms.
 */
#include "store_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace uvo::backend {
namespace {

// The most bytes gathered before they are written anyway.
constexpr size_t kMaxGathered = 8u << 20;

// A file of ours: the platform's own file, placed right after the whole struct, that it passes calls on to.
struct Wrapped {
  // Must stay the first member: SQLite hands us this address as a `sqlite3_file*` and reads
  // `pMethods` from it, and the casts below rely on it sitting at offset zero.
  sqlite3_file base;
  // Points into the same block, just past our struct. `open_real` sets it.
  sqlite3_file* real;
};

// A log file: the writes not yet handed to the platform's file.
struct WalFile : Wrapped {
  // A pointer because SQLite gives us raw memory in which no constructor runs. It is allocated in
  // `open_file` and freed in `wal_close`.
  std::string* gathered;  // consecutive bytes starting at `gathered_at`
  // Only meaningful while `gathered` is non-empty. `wal_write` resets it at the start of each new
  // run.
  sqlite3_int64 gathered_at;
};

// A database file: a second descriptor of it to start its write-back with, and the bytes written since the last
// write-back.
struct DbFile : Wrapped {
  // -1 when the second descriptor could not be opened or has been closed; `db_write` then does no
  // pacing.
  int writeback_fd;
  // Reset to zero after each pacing step and by `db_sync`.
  sqlite3_int64 unflushed;
};

// The checkpointer's writes to the database file reach the disk in steps of this many bytes, each followed by
// a pause in which commits' syncs of the log get the disk to themselves.
constexpr sqlite3_int64 kWritebackStep = 128 << 10;
// A pause of 1 ms.
constexpr useconds_t kWritebackPauseUs = 1000;

// The default VFS at registration time. Every call we do not wrap goes to it.
sqlite3_vfs* g_platform = nullptr;
sqlite3_vfs g_writer_vfs;
sqlite3_vfs g_checkpointer_vfs;
// The method table for log files on the writer VFS.
sqlite3_io_methods g_methods;
// The method table for main database files on the checkpointer VFS.
sqlite3_io_methods g_db_methods;

// Valid only for files opened with `g_methods`.
WalFile* as_wal(sqlite3_file* f) { return reinterpret_cast<WalFile*>(f); }
// Valid only for files opened with `g_db_methods`.
DbFile* as_db(sqlite3_file* f) { return reinterpret_cast<DbFile*>(f); }
sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<Wrapped*>(f)->real; }

// Calls passed on as they are, for either kind of file.
int pass_read(sqlite3_file* file, void* out, int n, sqlite3_int64 at) {
  return real_of(file)->pMethods->xRead(real_of(file), out, n, at);
}
int pass_truncate(sqlite3_file* file, sqlite3_int64 size) {
  return real_of(file)->pMethods->xTruncate(real_of(file), size);
}
int pass_file_size(sqlite3_file* file, sqlite3_int64* size) {
  return real_of(file)->pMethods->xFileSize(real_of(file), size);
}
int pass_lock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }
int pass_unlock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xUnlock(real_of(file), level); }
int pass_check_reserved(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int pass_file_control(sqlite3_file* file, int op, void* arg) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int pass_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int pass_device(sqlite3_file* file) { return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file)); }
int pass_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return real_of(file)->pMethods->xShmMap(real_of(file), region, size, extend, out);
}
int pass_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return real_of(file)->pMethods->xShmLock(real_of(file), offset, n, flags);
}
void pass_shm_barrier(sqlite3_file* file) { real_of(file)->pMethods->xShmBarrier(real_of(file)); }
int pass_shm_unmap(sqlite3_file* file, int delete_flag) {
  return real_of(file)->pMethods->xShmUnmap(real_of(file), delete_flag);
}
int pass_fetch(sqlite3_file* file, sqlite3_int64 at, int n, void** out) {
  return real_of(file)->pMethods->xFetch(real_of(file), at, n, out);
}
int pass_unfetch(sqlite3_file* file, sqlite3_int64 at, void* p) {
  return real_of(file)->pMethods->xUnfetch(real_of(file), at, p);
}

// Opens the platform's file behind one of ours whose struct takes `header` bytes; the file is ours once its
// pMethods is set.
int open_real(sqlite3_file* file, size_t header, const char* name, int flags, int* out_flags) {
  // Example: for a log file with header `sizeof(WalFile)`, the platform file starts that many
  // bytes into the block; `szOsFile` leaves room for it.
  auto* w = reinterpret_cast<Wrapped*>(file);
  w->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + header);
  // Stays null until the caller installs our methods after a successful open, so a failed open is
  // never closed through our methods.
  w->base.pMethods = nullptr;
  return g_platform->xOpen(g_platform, name, w->real, flags, out_flags);
}

// The platform VFS takes at most 128 KiB less one byte per write call (it masks larger lengths).
constexpr size_t kMaxWriteCall = 64u << 10;

// Writes the gathered run at its offset in calls of at most `kMaxWriteCall` bytes. For example,
// 200 KiB gathered at offset X goes out as 64, 64, 64 and 8 KiB at X, X+64K, X+128K and X+192K.
// The buffer is cleared either way, and the first failing code is returned.
int flush(WalFile* f) {
  const std::string& g = *f->gathered;
  int rc = SQLITE_OK;
  // The `rc == SQLITE_OK` test stops the loop at the first failing call.
  for (size_t done = 0; done < g.size() && rc == SQLITE_OK; done += kMaxWriteCall) {
    const size_t n = std::min(kMaxWriteCall, g.size() - done);
    rc = f->real->pMethods->xWrite(f->real, g.data() + done, static_cast<int>(n),
                                   f->gathered_at + static_cast<sqlite3_int64>(done));
  }
  f->gathered->clear();
  return rc;
}

// Flushes before closing so gathered bytes reach the file. A flush error wins over the close
// result, but the platform file is closed and the buffer freed regardless.
int wal_close(sqlite3_file* file) {
  WalFile* f = as_wal(file);
  int rc = flush(f);
  int closed = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  delete f->gathered;
  f->gathered = nullptr;
  return rc != SQLITE_OK ? rc : closed;
}

// Flushes first so a read sees bytes that were written but still sit in the buffer.
int wal_read(sqlite3_file* file, void* out, int n, sqlite3_int64 at) {
  WalFile* f = as_wal(file);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xRead(f->real, out, n, at);
}

// Extends the current run when `at` is exactly where it ends; otherwise flushes the run and starts
// a new one at `at`. Example: with 4120 bytes gathered at 32, a write at 4152 is appended, while a
// write at 0 first flushes those 4120 bytes. Nothing reaches the file here until the run hits
// `kMaxGathered`.
int wal_write(sqlite3_file* file, const void* data, int n, sqlite3_int64 at) {
  WalFile* f = as_wal(file);
  std::string& g = *f->gathered;
  if (!g.empty() && at != f->gathered_at + static_cast<sqlite3_int64>(g.size())) {
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
  }
  if (g.empty()) f->gathered_at = at;
  g.append(static_cast<const char*>(data), static_cast<size_t>(n));
  // A run reaching 8 MiB is written out at once, so memory per log file stays near that bound.
  return g.size() >= kMaxGathered ? flush(f) : SQLITE_OK;
}

// The flush must precede the truncate, or a later flush would write the buffered bytes back past
// the new end.
int wal_truncate(sqlite3_file* file, sqlite3_int64 size) {
  WalFile* f = as_wal(file);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xTruncate(f->real, size);
}

// Flushing before the platform's sync is what makes gathered bytes durable when the sync returns.
int wal_sync(sqlite3_file* file, int flags) {
  WalFile* f = as_wal(file);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xSync(f->real, flags);
}

// The size must include gathered bytes, which only reach the file on a flush.
int wal_file_size(sqlite3_file* file, sqlite3_int64* size) {
  WalFile* f = as_wal(file);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFileSize(f->real, size);
}

// Flushes first so whatever the platform does for `op` sees every byte written so far.
int wal_file_control(sqlite3_file* file, int op, void* arg) {
  WalFile* f = as_wal(file);
  if (int rc = flush(f); rc != SQLITE_OK) return rc;
  return f->real->pMethods->xFileControl(f->real, op, arg);
}

// Closes the extra descriptor first, then the platform file. `pMethods` is checked because an
// unopened platform file has none.
int db_close(sqlite3_file* file) {
  DbFile* f = as_db(file);
  if (f->writeback_fd >= 0) ::close(f->writeback_fd);
  f->writeback_fd = -1;
  return f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
}
// Writes through the platform, then counts the bytes. Once the count reaches 128 KiB (32 writes of
// 4 KiB pages, say), it starts write-back of the whole file and waits for it (offset 0 and length
// 0 cover through the end of the file), then sleeps 1 ms.
int db_write(sqlite3_file* file, const void* data, int n, sqlite3_int64 at) {
  DbFile* f = as_db(file);
  int rc = f->real->pMethods->xWrite(f->real, data, n, at);
  // A failed write is returned as is and not counted; without a second descriptor there is no
  // pacing.
  if (rc != SQLITE_OK || f->writeback_fd < 0) return rc;
  f->unflushed += n;
  // Reset before the call, so a failed `sync_file_range` still starts a new 128 KiB step.
  if (f->unflushed >= kWritebackStep) {
    f->unflushed = 0;
    // Only the pace of the write-back: durability is still the sync SQLite asks for once all is written.
    (void)::sync_file_range(f->writeback_fd, 0, 0,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::usleep(kWritebackPauseUs);
  }
  return rc;
}
// A full sync flushes everything written, so the count starts over.
int db_sync(sqlite3_file* file, int flags) {
  as_db(file)->unflushed = 0;
  return real_of(file)->pMethods->xSync(real_of(file), flags);
}

// Opens the platform file behind a `DbFile` header and installs the pacing methods on success.
int open_db(const char* name, sqlite3_file* file, int flags, int* out_flags) {
  if (int rc = open_real(file, sizeof(DbFile), name, flags, out_flags); rc != SQLITE_OK) return rc;
  DbFile* f = as_db(file);
  // `g_db_methods` claims version 3 and passes the shared-memory and fetch calls on, which such a
  // file lacks. So the file is closed and reopened into `file` itself, and SQLite then calls the
  // platform's methods directly.
  if (f->real->pMethods->iVersion < 3) {  // a platform file without shared memory is used as it is
    f->real->pMethods->xClose(f->real);
    return g_platform->xOpen(g_platform, name, file, flags, out_flags);
  }
  // A separate read-only descriptor, used only for `sync_file_range`. If the open fails it is -1
  // and writes go unpaced.
  f->writeback_fd = ::open(name, O_RDONLY | O_CLOEXEC);
  f->unflushed = 0;
  // Installed only after everything above, so until now SQLite treats the file as not open.
  f->base.pMethods = &g_db_methods;
  return SQLITE_OK;
}

// Chooses by VFS pointer, since both VFSes share this function. The checkpointer wraps only named
// main databases, because the second descriptor needs a path. The writer wraps only log files.
// Every other file is the platform's, opened at the start of `file` with no header.
int open_file(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  if (vfs == &g_checkpointer_vfs) {
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) return open_db(name, file, flags, out_flags);
    return g_platform->xOpen(g_platform, name, file, flags, out_flags);
  }
  if (!(flags & SQLITE_OPEN_WAL)) return g_platform->xOpen(g_platform, name, file, flags, out_flags);
  if (int rc = open_real(file, sizeof(WalFile), name, flags, out_flags); rc != SQLITE_OK) return rc;
  WalFile* f = as_wal(file);
  // Freed in `wal_close`.
  f->gathered = new std::string();
  f->gathered_at = 0;
  // Set last; a failed `open_real` has already returned with `pMethods` still null.
  f->base.pMethods = &g_methods;
  return SQLITE_OK;
}

// The rest of the VFS is the platform's.
int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) { return g_platform->xDelete(g_platform, name, sync_dir); }
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_platform->xAccess(g_platform, name, flags, out);
}
int vfs_full_path(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_platform->xFullPathname(g_platform, name, n, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) { return g_platform->xDlOpen(g_platform, name); }
void vfs_dl_error(sqlite3_vfs*, int n, char* out) { g_platform->xDlError(g_platform, n, out); }
void (*vfs_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_platform->xDlSym(g_platform, handle, symbol);
}
void vfs_dl_close(sqlite3_vfs*, void* handle) { g_platform->xDlClose(g_platform, handle); }
int vfs_randomness(sqlite3_vfs*, int n, char* out) { return g_platform->xRandomness(g_platform, n, out); }
int vfs_sleep(sqlite3_vfs*, int us) { return g_platform->xSleep(g_platform, us); }
int vfs_current_time(sqlite3_vfs*, double* out) { return g_platform->xCurrentTime(g_platform, out); }
// Some platform VFSes leave `xGetLastError` null, so 0 is reported then.
int vfs_last_error(sqlite3_vfs*, int n, char* out) {
  return g_platform->xGetLastError ? g_platform->xGetLastError(g_platform, n, out) : 0;
}
// Prefers the platform's integer clock. Otherwise `xCurrentTime`'s day count is converted at
// 86,400,000 ms per day; for example, 1.5 days gives 129,600,000 ms.
int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  if (g_platform->iVersion >= 2 && g_platform->xCurrentTimeInt64) {
    return g_platform->xCurrentTimeInt64(g_platform, out);
  }
  double days = 0;
  int rc = g_platform->xCurrentTime(g_platform, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

// Zeroing each table first leaves every method not set here null. `szOsFile` is the larger header
// plus the platform's own size, so either wrapper, or a bare platform file, fits in the block
// SQLite allocates.
bool register_vfs() {
  g_platform = sqlite3_vfs_find(nullptr);
  if (!g_platform) return false;
  std::memset(&g_methods, 0, sizeof g_methods);
  g_methods.iVersion = 1;  // a log file is never memory-mapped nor shared-memory
  g_methods.xClose = wal_close;
  g_methods.xRead = wal_read;
  g_methods.xWrite = wal_write;
  g_methods.xTruncate = wal_truncate;
  g_methods.xSync = wal_sync;
  g_methods.xFileSize = wal_file_size;
  g_methods.xLock = pass_lock;
  g_methods.xUnlock = pass_unlock;
  g_methods.xCheckReservedLock = pass_check_reserved;
  g_methods.xFileControl = wal_file_control;
  g_methods.xSectorSize = pass_sector_size;
  g_methods.xDeviceCharacteristics = pass_device;

  std::memset(&g_db_methods, 0, sizeof g_db_methods);
  // Version 3 lets SQLite use the shared-memory and fetch calls, which go straight to the platform
  // file.
  g_db_methods.iVersion = 3;
  g_db_methods.xClose = db_close;
  g_db_methods.xRead = pass_read;
  g_db_methods.xWrite = db_write;
  g_db_methods.xTruncate = pass_truncate;
  g_db_methods.xSync = db_sync;
  g_db_methods.xFileSize = pass_file_size;
  g_db_methods.xLock = pass_lock;
  g_db_methods.xUnlock = pass_unlock;
  g_db_methods.xCheckReservedLock = pass_check_reserved;
  g_db_methods.xFileControl = pass_file_control;
  g_db_methods.xSectorSize = pass_sector_size;
  g_db_methods.xDeviceCharacteristics = pass_device;
  g_db_methods.xShmMap = pass_shm_map;
  g_db_methods.xShmLock = pass_shm_lock;
  g_db_methods.xShmBarrier = pass_shm_barrier;
  g_db_methods.xShmUnmap = pass_shm_unmap;
  g_db_methods.xFetch = pass_fetch;
  g_db_methods.xUnfetch = pass_unfetch;

  std::memset(&g_writer_vfs, 0, sizeof g_writer_vfs);
  g_writer_vfs.iVersion = 2;
  // The block must hold `open_real`'s header followed by the platform file placed after it.
  g_writer_vfs.szOsFile = static_cast<int>(std::max(sizeof(WalFile), sizeof(DbFile))) + g_platform->szOsFile;
  g_writer_vfs.mxPathname = g_platform->mxPathname;
  g_writer_vfs.zName = "uvo-store-writer";
  g_writer_vfs.xOpen = open_file;
  g_writer_vfs.xDelete = vfs_delete;
  g_writer_vfs.xAccess = vfs_access;
  g_writer_vfs.xFullPathname = vfs_full_path;
  g_writer_vfs.xDlOpen = vfs_dl_open;
  g_writer_vfs.xDlError = vfs_dl_error;
  g_writer_vfs.xDlSym = vfs_dl_sym;
  g_writer_vfs.xDlClose = vfs_dl_close;
  g_writer_vfs.xRandomness = vfs_randomness;
  g_writer_vfs.xSleep = vfs_sleep;
  g_writer_vfs.xCurrentTime = vfs_current_time;
  g_writer_vfs.xGetLastError = vfs_last_error;
  g_writer_vfs.xCurrentTimeInt64 = vfs_current_time_int64;
  // Copied after every field is set, so the checkpointer gets identical callbacks and only its
  // name differs.
  g_checkpointer_vfs = g_writer_vfs;
  g_checkpointer_vfs.zName = "uvo-store-checkpointer";
  // Registered with `makeDflt` 0, so the default VFS stays the platform's. Both registrations must
  // succeed for the result to be true.
  return sqlite3_vfs_register(&g_writer_vfs, 0) == SQLITE_OK &&
         sqlite3_vfs_register(&g_checkpointer_vfs, 0) == SQLITE_OK;
}

// A function-local static, so registration runs exactly once even with concurrent first callers. A
// failure is remembered and never retried.
bool registered() {
  static const bool ok = register_vfs();
  return ok;
}

}  // namespace

// Null when registration failed; calling either name function triggers registration.
const char* writer_vfs_name() { return registered() ? g_writer_vfs.zName : nullptr; }

const char* checkpointer_vfs_name() { return registered() ? g_checkpointer_vfs.zName : nullptr; }

}  // namespace uvo::backend
