/*
 * Stores first roles in a SQLite file and holds the record step that both engines share. open()
 * creates the file and its table. The uid primary key, together with INSERT OR IGNORE, keeps
 * whichever role arrived first. record() skips uids it has already seen and asks the engine to
 * store the rest. It remembers a uid only after the store succeeds, so a failed store is retried
 * on the next profile write.
 */
#include "uvo/rules/role_ledger.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "uvo/backend/sqlite_statement.h"

namespace uvo::rules {

using backend::Code;
using backend::Result;

namespace {

class SqliteRoleLedger final : public RoleLedger {
 public:
  explicit SqliteRoleLedger(sqlite3* db) : db_(db) {}
  ~SqliteRoleLedger() override { sqlite3_close(db_); }

  std::string role_of(const std::string& uid) const override {
    // This lock belongs to the engine and is separate from the base class's lock on the remembered
    // uids.
    std::lock_guard lock(mu_);
    backend::SqliteStatement st(db_, "SELECT role FROM first_roles WHERE uid = ?");
    st.bind(1, uid);
    return st.step() == SQLITE_ROW ? st.text(0) : std::string();
  }

  bool empty() const override {
    std::lock_guard lock(mu_);
    backend::SqliteStatement st(db_, "SELECT 1 FROM first_roles LIMIT 1");
    return st.step() != SQLITE_ROW;
  }

 protected:
  bool insert_if_absent(const std::string& uid, const std::string& role) override {
    std::lock_guard lock(mu_);
    backend::SqliteStatement st(db_, "INSERT OR IGNORE INTO first_roles (uid, role) VALUES (?, ?)");
    return st.bind(1, uid).bind(2, role).step() == SQLITE_DONE;
  }

 private:
  sqlite3* db_;
  mutable std::mutex mu_;
};

}  // namespace

Result<std::unique_ptr<RoleLedger>> RoleLedger::open(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    // On allocation failure no handle is returned, and closing a null handle does nothing.
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return backend::error(Code::kUnavailable, "Cannot open " + file + ": " + message);
  }
  ::chmod(file.c_str(), 0600);
  char* err = nullptr;
  // The busy timeout lets several connections on one file wait up to 5000 ms for a lock instead of
  // failing at once.
  if (sqlite3_exec(
          db,
          "PRAGMA busy_timeout=5000; CREATE TABLE IF NOT EXISTS first_roles (uid TEXT PRIMARY KEY, role TEXT NOT NULL)",
          nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "unknown error";
    sqlite3_free(err);
    sqlite3_close(db);
    return backend::error(Code::kUnavailable, "Cannot prepare " + file + ": " + message);
  }
  return std::unique_ptr<RoleLedger>(std::make_unique<SqliteRoleLedger>(db));
}

void RoleLedger::record(const std::string& uid, const std::string& role) {
  {
    std::lock_guard lock(mu_);
    if (recorded_.count(uid)) return;
  }
  // The store is called without mu_ held. Two callers may both insert the same uid, and the store
  // keeps only one role.
  if (!insert_if_absent(uid, role)) return;
  std::lock_guard lock(mu_);
  // The remembered set is dropped whole at 100000 uids to bound memory. A forgotten uid only costs
  // one more ignored insert.
  if (recorded_.size() >= 100000) recorded_.clear();
  recorded_.insert(uid);
}

}  // namespace uvo::rules
