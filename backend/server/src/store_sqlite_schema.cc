#include "store_sqlite_schema.h"

#include <string>

namespace uvo::backend {
namespace {

// Documents are kept in the order of their collection, then their path: a collection's documents (what a
// listing or a count reads) are together in the table itself, so a write changes no second copy of them.
constexpr const char* kDocumentsTable =
    "(path TEXT NOT NULL, coll TEXT NOT NULL, grp TEXT NOT NULL, data TEXT NOT NULL, ctime INTEGER NOT NULL,"
    " utime INTEGER NOT NULL, PRIMARY KEY(coll, path)) WITHOUT ROWID";

Status exec(sqlite3* db, const std::string& sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string m = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return error(Code::kInternal, "SQLite: " + m);
  }
  return Status::Ok();
}

// The first column of the first row of `sql` as a number (0 when there is none).
int64_t number(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  int64_t n = 0;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    n = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  return n;
}

Status prepare_in_transaction(sqlite3* db) {
  const int64_t layout = number(db, "PRAGMA user_version");
  if (layout > kDocumentStoreLayout) {
    return error(Code::kUnavailable, "The database file was written by a newer version of uvo-backend (layout " +
                                         std::to_string(layout) + "); this one reads layout " +
                                         std::to_string(kDocumentStoreLayout) + " and older.");
  }
  const bool has_documents = number(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'docs'");
  if (has_documents && layout < 1) {
    // Layout 0: documents by path, with separate indexes by collection and by collection group.
    for (const std::string& sql : {
             std::string("CREATE TABLE docs_by_collection") + kDocumentsTable,
             std::string("INSERT INTO docs_by_collection(path, coll, grp, data, ctime, utime)"
                         " SELECT path, coll, grp, data, ctime, utime FROM docs ORDER BY coll, path"),
             std::string("DROP TABLE docs"),
             std::string("ALTER TABLE docs_by_collection RENAME TO docs"),
         }) {
      if (auto s = exec(db, sql); !s.ok()) return s;
    }
  }
  for (const std::string& sql : {
           std::string("CREATE TABLE IF NOT EXISTS docs") + kDocumentsTable,
           std::string("CREATE TABLE IF NOT EXISTS idx(k BLOB PRIMARY KEY, path TEXT NOT NULL) WITHOUT ROWID"),
           std::string("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
           "PRAGMA user_version = " + std::to_string(kDocumentStoreLayout),
       }) {
    if (auto s = exec(db, sql); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

Status prepare_document_tables(sqlite3* db) {
  if (auto s = exec(db, "BEGIN IMMEDIATE"); !s.ok()) return s;
  Status prepared = prepare_in_transaction(db);
  if (!prepared.ok()) {
    exec(db, "ROLLBACK");
    return prepared;
  }
  return exec(db, "COMMIT");
}

}  // namespace uvo::backend
