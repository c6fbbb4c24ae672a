#pragma once
// The PostgreSQL module's entry points used by the command line.
#include "uvo/backend/services.h"

namespace uvo::postgres {

// The setting that names the database: a postgresql:// address, or empty for the embedded store.
inline constexpr const char* kDatabaseSetting = "UVO_DATABASE";

// `uvo-backend migrate`: brings the PostgreSQL database named by --database / UVO_DATABASE to the newest
// schema, prints what it did and returns the exit status (0 done, 1 failed, 2 no PostgreSQL named).
int run_migrate_command(const backend::Config& config);

}  // namespace uvo::postgres
