// The database selection flag and `uvo-backend migrate`.
#include "uvo/backend/options.h"
#include "uvo/postgres/module.h"

namespace uvo::backend {

void add_postgres_options(CommandLine& cli, Config& config) {
  CLI::App& app = cli.app;
  add_setting(app, config, "--database", uvo::postgres::kDatabaseSetting,
              "the shared store, postgresql://user:password@host:port/database (default: the embedded store in "
              "the data folder; better the variable for a password)");
  CLI::App* migrate = app.add_subcommand("migrate", "creates or updates the PostgreSQL schema named by --database");
  migrate->fallthrough();  // --database may follow the command
  migrate->callback([&cli] { cli.command = [](const Config& c) { return uvo::postgres::run_migrate_command(c); }; });
}

}  // namespace uvo::backend
