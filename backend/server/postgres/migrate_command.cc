// `uvo-backend migrate`: the schema migrations alone, against the database the settings name.
#include <iostream>

#include "uvo/postgres/connection.h"
#include "uvo/postgres/migrations.h"
#include "uvo/postgres/module.h"

namespace uvo::postgres {

int run_migrate_command(const backend::Config& config) {
  const std::string url = config.setting(kDatabaseSetting);
  if (!is_postgres_url(url)) {
    std::cerr << "uvo-backend: migrate needs a PostgreSQL database: --database postgresql://user@host/db or "
                 "UVO_DATABASE\n";
    return 2;
  }
  auto conn = Connection::open(url);
  if (!conn.ok()) {
    std::cerr << "uvo-backend: " << conn.status().message << "\n";
    return 1;
  }
  auto report = migrate(*conn.value());
  if (!report.ok()) {
    std::cerr << "uvo-backend: " << report.status().message << "\n";
    return 1;
  }
  if (report->from_version == report->to_version) {
    std::cout << "The database schema is up to date (version " << report->to_version << ").\n";
  } else {
    std::cout << "Migrated the database schema from version " << report->from_version << " to version "
              << report->to_version << ".\n";
  }
  return 0;
}

}  // namespace uvo::postgres
