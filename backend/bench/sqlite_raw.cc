// Baseline: the documents of the write benchmark inserted by a plain SQLite program, one transaction
// each, with the server's durability (WAL, synchronous=FULL). Prints the ops/s figure.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <database file> <count>\n", argv[0]);
    return 2;
  }
  int count = std::atoi(argv[2]);
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE IF NOT EXISTS docs(path TEXT PRIMARY KEY, data TEXT NOT NULL) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO docs(path, data) VALUES(?1, ?2)", -1, &put, nullptr);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    std::string path = "bench/c" + std::to_string(i % 100) + "-" + std::to_string(i);
    std::string data =
        "{\"client\":" + std::to_string(i % 100) + ",\"seq\":" + std::to_string(i) + ",\"title\":\"song\"}";
    sqlite3_reset(put);
    sqlite3_bind_text(put, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, data.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(put) != SQLITE_DONE) return 1;  // autocommit: one transaction per insert
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.0f\n", count / seconds);
  sqlite3_finalize(put);
  sqlite3_close(db);
  return 0;
}
