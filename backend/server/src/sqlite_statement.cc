/*
 * Wraps one prepared SQLite statement. The constructor prepares it, the bind calls chain, step
 * runs it, and text and integer read columns of the current row; the destructor finalizes it. When
 * prepare fails, s_ is left null and step returns SQLITE_ERROR without calling SQLite.
 */
#include "uvo/backend/sqlite_statement.h"

namespace uvo::backend {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s_);
    s_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(s_); }

SqliteStatement& SqliteStatement::bind(int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may go away once bind returns.
  sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::bind_nullable(int i, const std::string& v) {
  // An empty string is stored as SQL NULL, so an empty value and a missing one read back the same.
  if (v.empty())
    sqlite3_bind_null(s_, i);
  else
    bind(i, v);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int i, int64_t v) {
  sqlite3_bind_int64(s_, i, v);
  return *this;
}

int SqliteStatement::step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }

std::string SqliteStatement::text(int c) {
  auto* p = sqlite3_column_text(s_, c);
  // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept; a NULL column
  // gives an empty string.
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, c)))
           : std::string();
}

int64_t SqliteStatement::integer(int c) { return sqlite3_column_int64(s_, c); }

}  // namespace uvo::backend
