#include <sqlite3.h>
#include <sys/stat.h>

#include "uvo/rules/access_rules.h"

namespace uvo::rules {

using backend::Code;
using backend::Result;

Result<std::unique_ptr<RoleLedger>> RoleLedger::open(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return backend::error(Code::kUnavailable, "Cannot open " + file + ": " + message);
  }
  ::chmod(file.c_str(), 0600);
  char* err = nullptr;
  if (sqlite3_exec(db, "PRAGMA busy_timeout=5000; CREATE TABLE IF NOT EXISTS first_roles (uid TEXT PRIMARY KEY, role TEXT NOT NULL)",
                   nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "unknown error";
    sqlite3_free(err);
    sqlite3_close(db);
    return backend::error(Code::kUnavailable, "Cannot prepare " + file + ": " + message);
  }
  return std::unique_ptr<RoleLedger>(new RoleLedger(db));
}

RoleLedger::~RoleLedger() { sqlite3_close(db_); }

std::string RoleLedger::role_of(const std::string& uid) const {
  std::lock_guard lock(mu_);
  sqlite3_stmt* st = nullptr;
  std::string role;
  if (sqlite3_prepare_v2(db_, "SELECT role FROM first_roles WHERE uid = ?", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) role = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  return role;
}

void RoleLedger::record(const std::string& uid, const std::string& role) {
  std::lock_guard lock(mu_);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO first_roles (uid, role) VALUES (?, ?)", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, role.data(), static_cast<int>(role.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
  }
  sqlite3_finalize(st);
}

bool RoleLedger::empty() const {
  std::lock_guard lock(mu_);
  sqlite3_stmt* st = nullptr;
  bool none = true;
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM first_roles LIMIT 1", -1, &st, nullptr) == SQLITE_OK) {
    none = sqlite3_step(st) != SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return none;
}

}  // namespace uvo::rules
