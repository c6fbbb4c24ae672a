/*
 * Keeps accounts, their linked sign-in identities, refresh-token records and reset-code records in
 * one SQLite file. open makes the file private, opens one serialized connection, sets WAL with
 * full sync and foreign keys, and creates the tables. Every method locks mu_, runs one
 * SqliteStatement on db_ and maps the row to Account, RefreshRecord or ResetRecord. identities,
 * refresh_tokens and reset_codes reference accounts with ON DELETE CASCADE, so removing an account
 * removes its rows in those tables too. change_generation combines this connection's update and
 * remove count with SQLite's data_version, so a change made here or by another process yields a
 * new value.
 */
#include "uvo/auth/account_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <functional>
#include <mutex>

#include "uvo/backend/sqlite_statement.h"

namespace uvo::auth {

using backend::Result;
using backend::Status;
namespace {

using Stmt = backend::SqliteStatement;

// The column order here must match the indices 0..9 that read_account reads.
constexpr const char* kAccountColumns =
    "uid, email, email_verified, password_hash, display_name, photo_url, disabled, created_at, last_sign_in_at, "
    "valid_after";

// Reads the current row of a statement that selected kAccountColumns. The two flag columns hold
// integers and become true for any non-zero value.
Account read_account(Stmt& s) {
  Account a;
  a.uid = s.text(0);
  a.email = s.text(1);
  a.email_verified = s.integer(2) != 0;
  a.password_hash = s.text(3);
  a.display_name = s.text(4);
  a.photo_url = s.text(5);
  a.disabled = s.integer(6) != 0;
  a.created_at = s.integer(7);
  a.last_sign_in_at = s.integer(8);
  a.valid_after = s.integer(9);
  return a;
}

// Reports the connection's most recent SQLite error message as kInternal.
Status db_error(sqlite3* db) {
  return backend::error(backend::Code::kInternal, std::string("account store: ") + sqlite3_errmsg(db));
}

class SqliteAccountStore final : public AccountStore {
 public:
  explicit SqliteAccountStore(sqlite3* db) : db_(db) {}
  ~SqliteAccountStore() override;
  Status exec(const char* sql);

  Status create(const Account& account) override;
  Status update(const Account& account) override;
  Status remove(const std::string& uid) override;
  std::optional<Account> by_uid(const std::string& uid) override;
  std::optional<uint64_t> change_generation() override;
  std::optional<Account> by_email(const std::string& email) override;
  std::optional<Account> by_identity(const std::string& provider, const std::string& subject) override;
  std::vector<Account> list() override;
  Status link_identity(const std::string& provider, const std::string& subject, const std::string& uid) override;
  std::vector<std::string> identities_of(const std::string& uid) override;
  Status put_refresh(const std::string& digest, const RefreshRecord& record) override;
  std::optional<RefreshRecord> get_refresh(const std::string& digest) override;
  void drop_refresh(const std::string& digest) override;
  void drop_refresh_for(const std::string& uid) override;
  Status put_reset(const std::string& digest, const ResetRecord& record) override;
  std::optional<ResetRecord> take_reset(const std::string& digest) override;
  std::optional<ResetRecord> peek_reset(const std::string& digest) override;

 private:
  // Serializes every statement on db_ and guards own_changes_.
  std::mutex mu_;
  sqlite3* db_;
  // It is raised before the statement runs, so a failed update or remove still moves the
  // generation.
  uint64_t own_changes_ = 0;  // accounts updated or removed through this connection
};

}  // namespace

Result<std::unique_ptr<AccountStore>> AccountStore::open(const std::filesystem::path& file) {
  std::error_code ec;
  // A failure here is ignored; if the directory is missing, the open below fails and reports it.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Private whatever the umask: made 0600 before SQLite opens it (its journals take the same mode).
  if (int fd = ::open((file.string()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
    (void)::fchmod(fd, 0600);
    ::close(fd);
  }
  sqlite3* db = nullptr;
  // SQLITE_OPEN_FULLMUTEX also makes SQLite serialize use of the connection, on top of mu_.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    Status e = backend::error(backend::Code::kInternal, "cannot open account store " + file.string());
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here; closing a
    // null handle does nothing.
    sqlite3_close(db);
    return e;
  }
  // The store owns db from here, so if schema setup fails at the return below, the destructor
  // closes the connection.
  auto store = std::make_unique<SqliteAccountStore>(db);
  // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db, 5000);
  // foreign_keys=ON is set per connection and is what makes the ON DELETE CASCADE clauses act. The
  // UNIQUE email column still lets several rows hold NULL.
  auto r = store->exec(R"sql(
    PRAGMA journal_mode=WAL;
    PRAGMA synchronous=FULL;
    PRAGMA foreign_keys=ON;
    CREATE TABLE IF NOT EXISTS accounts(
      uid TEXT PRIMARY KEY,
      email TEXT UNIQUE,
      email_verified INTEGER NOT NULL DEFAULT 0,
      password_hash TEXT,
      display_name TEXT,
      photo_url TEXT,
      disabled INTEGER NOT NULL DEFAULT 0,
      created_at INTEGER NOT NULL,
      last_sign_in_at INTEGER NOT NULL DEFAULT 0,
      valid_after INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE IF NOT EXISTS identities(
      provider TEXT NOT NULL, subject TEXT NOT NULL,
      uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
      PRIMARY KEY(provider, subject));
    CREATE INDEX IF NOT EXISTS identities_uid ON identities(uid);
    CREATE TABLE IF NOT EXISTS refresh_tokens(
      digest TEXT PRIMARY KEY,
      uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
      provider TEXT NOT NULL, auth_time INTEGER NOT NULL, expires_at INTEGER NOT NULL);
    CREATE INDEX IF NOT EXISTS refresh_tokens_uid ON refresh_tokens(uid);
    CREATE TABLE IF NOT EXISTS reset_codes(
      digest TEXT PRIMARY KEY,
      uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
      expires_at INTEGER NOT NULL);
  )sql");
  if (!r.ok()) return r;
  return std::unique_ptr<AccountStore>(std::move(store));
}

// Closes the single connection opened by open.
SqliteAccountStore::~SqliteAccountStore() { sqlite3_close(db_); }

// Runs one or more semicolon-separated statements without taking mu_. SQLite's message is copied
// into the Status before sqlite3_free releases it, and "?" stands in when none was given.
Status SqliteAccountStore::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    Status e = backend::error(backend::Code::kInternal, std::string("account store: ") + (err ? err : "?"));
    sqlite3_free(err);
    return e;
  }
  return Status::Ok();
}

// Any constraint failure on insert, a repeated uid as well as a taken email, is reported as
// auth/email-already-in-use.
Status SqliteAccountStore::create(const Account& a) {
  std::lock_guard lock(mu_);
  Stmt s(db_,
         "INSERT INTO accounts(uid, email, email_verified, password_hash, display_name, photo_url, disabled, "
         "created_at, last_sign_in_at, valid_after) VALUES(?,?,?,?,?,?,?,?,?,?)");
  // Parameters follow the column list: 1 uid through 10 valid_after, with the two flags stored as
  // 0 or 1.
  s.bind(1, a.uid).bind_nullable(2, a.email).bind(3, int64_t{a.email_verified}).bind_nullable(4, a.password_hash);
  s.bind_nullable(5, a.display_name).bind_nullable(6, a.photo_url).bind(7, int64_t{a.disabled});
  s.bind(8, a.created_at).bind(9, a.last_sign_in_at).bind(10, a.valid_after);
  int rc = s.step();
  if (rc == SQLITE_CONSTRAINT) {
    return backend::error(backend::Code::kInvalidArgument, "The email address is already in use by another account.",
                          "auth/email-already-in-use");
  }
  if (rc != SQLITE_DONE) return db_error(db_);
  return Status::Ok();
}

// Overwrites every mutable column from a and keeps created_at. If no row has a.uid, nothing
// changes and the result is still Ok.
Status SqliteAccountStore::update(const Account& a) {
  std::lock_guard lock(mu_);
  ++own_changes_;
  Stmt s(db_,
         "UPDATE accounts SET email=?, email_verified=?, password_hash=?, display_name=?, photo_url=?, disabled=?, "
         "last_sign_in_at=?, valid_after=? WHERE uid=?");
  s.bind_nullable(1, a.email).bind(2, int64_t{a.email_verified}).bind_nullable(3, a.password_hash);
  s.bind_nullable(4, a.display_name).bind_nullable(5, a.photo_url).bind(6, int64_t{a.disabled});
  s.bind(7, a.last_sign_in_at).bind(8, a.valid_after).bind(9, a.uid);
  int rc = s.step();
  // Reached when a.email is already held by another account, since email is UNIQUE.
  if (rc == SQLITE_CONSTRAINT) {
    return backend::error(backend::Code::kInvalidArgument, "The email address is already in use by another account.",
                          "auth/email-already-in-use");
  }
  if (rc != SQLITE_DONE) return db_error(db_);
  return Status::Ok();
}

// With foreign keys on, the cascades also delete the uid's identities, refresh tokens and reset
// codes. An unknown uid deletes nothing and returns Ok.
Status SqliteAccountStore::remove(const std::string& uid) {
  std::lock_guard lock(mu_);
  ++own_changes_;
  Stmt s(db_, "DELETE FROM accounts WHERE uid=?");
  s.bind(1, uid);
  if (s.step() != SQLITE_DONE) return db_error(db_);
  return Status::Ok();
}

// Returns nullopt both when no row matches and when the step fails.
std::optional<Account> SqliteAccountStore::by_uid(const std::string& uid) {
  std::lock_guard lock(mu_);
  Stmt s(db_, (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE uid=?").c_str());
  s.bind(1, uid);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return read_account(s);
}

std::optional<uint64_t> SqliteAccountStore::change_generation() {
  std::lock_guard lock(mu_);
  // SQLite's data version moves when another connection (another process) commits to the file; this
  // connection's own writes are counted here.
  Stmt s(db_, "PRAGMA data_version");
  if (s.step() != SQLITE_ROW) return std::nullopt;
  // The own count fills the high 32 bits and data_version the low ones: own_changes_ 3 and
  // data_version 7 give (3 << 32) ^ 7 = 12884901895. A change to either part gives a new value.
  return (own_changes_ << 32) ^ static_cast<uint32_t>(s.integer(0));
}

std::optional<Account> SqliteAccountStore::by_email(const std::string& email) {
  std::lock_guard lock(mu_);
  Stmt s(db_, (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email=?").c_str());
  s.bind(1, email);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return read_account(s);
}

// The subquery turns (provider, subject) into a uid; the primary key on identities allows at most
// one such row.
std::optional<Account> SqliteAccountStore::by_identity(const std::string& provider, const std::string& subject) {
  std::lock_guard lock(mu_);
  Stmt s(db_, (std::string("SELECT ") + kAccountColumns +
               " FROM accounts WHERE uid=(SELECT uid FROM identities WHERE provider=? AND subject=?)")
                  .c_str());
  s.bind(1, provider).bind(2, subject);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return read_account(s);
}

std::vector<Account> SqliteAccountStore::list() {
  std::lock_guard lock(mu_);
  // uid breaks ties between accounts created at the same time, so the order stays stable.
  Stmt s(db_, (std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY created_at, uid").c_str());
  std::vector<Account> out;
  while (s.step() == SQLITE_ROW) out.push_back(read_account(s));
  return out;
}

Status SqliteAccountStore::link_identity(const std::string& provider, const std::string& subject,
                                         const std::string& uid) {
  std::lock_guard lock(mu_);
  // REPLACE lets a (provider, subject) pair move to another uid. With foreign keys on, a uid that
  // has no account makes the insert fail.
  Stmt s(db_, "INSERT OR REPLACE INTO identities(provider, subject, uid) VALUES(?,?,?)");
  s.bind(1, provider).bind(2, subject).bind(3, uid);
  if (s.step() != SQLITE_DONE) return db_error(db_);
  return Status::Ok();
}

std::vector<std::string> SqliteAccountStore::identities_of(const std::string& uid) {
  std::lock_guard lock(mu_);
  // DISTINCT lists a provider once even when the account has several subjects from it.
  Stmt s(db_, "SELECT DISTINCT provider FROM identities WHERE uid=? ORDER BY provider");
  s.bind(1, uid);
  std::vector<std::string> out;
  while (s.step() == SQLITE_ROW) out.push_back(s.text(0));
  return out;
}

Status SqliteAccountStore::put_refresh(const std::string& digest, const RefreshRecord& r) {
  std::lock_guard lock(mu_);
  // digest is the primary key, so putting the same digest twice fails with db_error.
  Stmt s(db_, "INSERT INTO refresh_tokens(digest, uid, provider, auth_time, expires_at) VALUES(?,?,?,?,?)");
  s.bind(1, digest).bind(2, r.uid).bind(3, r.provider).bind(4, r.auth_time).bind(5, r.expires_at);
  if (s.step() != SQLITE_DONE) return db_error(db_);
  return Status::Ok();
}

std::optional<RefreshRecord> SqliteAccountStore::get_refresh(const std::string& digest) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT uid, provider, auth_time, expires_at FROM refresh_tokens WHERE digest=?");
  s.bind(1, digest);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return RefreshRecord{s.text(0), s.text(1), s.integer(2), s.integer(3)};
}

void SqliteAccountStore::drop_refresh(const std::string& digest) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "DELETE FROM refresh_tokens WHERE digest=?");
  s.bind(1, digest);
  // The step's result is not checked, so a missing digest or a failed delete goes unreported.
  s.step();
}

void SqliteAccountStore::drop_refresh_for(const std::string& uid) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "DELETE FROM refresh_tokens WHERE uid=?");
  s.bind(1, uid);
  s.step();
}

// Reads a reset record without removing it. take_reset reads and removes it.
std::optional<ResetRecord> SqliteAccountStore::peek_reset(const std::string& digest) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT uid, expires_at FROM reset_codes WHERE digest=?");
  s.bind(1, digest);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return ResetRecord{s.text(0), s.integer(1)};
}

Status SqliteAccountStore::put_reset(const std::string& digest, const ResetRecord& r) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "INSERT INTO reset_codes(digest, uid, expires_at) VALUES(?,?,?)");
  s.bind(1, digest).bind(2, r.uid).bind(3, r.expires_at);
  if (s.step() != SQLITE_DONE) return db_error(db_);
  return Status::Ok();
}

std::optional<ResetRecord> SqliteAccountStore::take_reset(const std::string& digest) {
  std::lock_guard lock(mu_);
  // The delete and the read happen in one statement, so two calls with one digest return the
  // record at most once.
  Stmt s(db_, "DELETE FROM reset_codes WHERE digest=? RETURNING uid, expires_at");
  s.bind(1, digest);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  ResetRecord r{s.text(0), s.integer(1)};
  // Steps the statement through to its end before it is released; since digest is the primary key,
  // at most one row comes back.
  while (s.step() == SQLITE_ROW) {
  }
  return r;
}

}  // namespace uvo::auth
