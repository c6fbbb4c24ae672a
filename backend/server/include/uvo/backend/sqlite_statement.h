#pragma once
// A prepared SQLite statement that finalises itself, for the modules' small SQLite files.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace uvo::backend {

class SqliteStatement {
 public:
  // Prepares `sql` on `db`; a statement that fails to prepare answers SQLITE_ERROR from step().
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // True when the statement was prepared.
  bool prepared() const { return s_ != nullptr; }
  // Binds text to the 1-based parameter `i` (copied).
  SqliteStatement& bind(int i, const std::string& v);
  // Binds text, or NULL for an empty string.
  SqliteStatement& bind_nullable(int i, const std::string& v);
  // Binds an integer.
  SqliteStatement& bind(int i, int64_t v);
  // Runs one step: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // The text of column `c` of the current row ("" for NULL).
  std::string text(int c);
  // The integer of column `c` of the current row.
  int64_t integer(int c);

 private:
  sqlite3_stmt* s_ = nullptr;
};

}  // namespace uvo::backend
