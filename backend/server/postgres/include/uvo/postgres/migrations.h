#pragma once
// The database schema as numbered migrations. Each runs in one transaction under a database-wide
// advisory lock and is recorded in the table schema_version, so nodes starting at the same time
// migrate once: the others wait for the lock, then find the work done.
#include <string>
#include <vector>

#include "uvo/postgres/connection.h"

namespace uvo::postgres {

// One step of the schema: its number (1, 2, ... in order), a short name and its SQL.
struct Migration {
  int version;
  std::string name;
  std::string sql;
};

// The schema of uvo-backend's store, oldest step first.
const std::vector<Migration>& store_migrations();

// What a migration run did.
struct MigrationReport {
  int from_version = 0;  // the version found (0: an empty database)
  int to_version = 0;    // the version now in place
};

// Brings the database `conn` is connected to up to the last of `migrations`. Failed-precondition when
// the database holds a newer version than this program knows or is not UTF-8; the error of the failing
// step (nothing of that step kept) otherwise.
Result<MigrationReport> migrate(Connection& conn, const std::vector<Migration>& migrations = store_migrations());

// The newest version recorded in schema_version (0 when the table does not exist).
Result<int> schema_version(Connection& conn);

}  // namespace uvo::postgres
