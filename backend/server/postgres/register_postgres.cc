// Checks the database setting at start-up: empty (the embedded store) or a postgresql:// address, which the
// server opens as its store (see store_engine.h).
#include "uvo/backend/services.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"

namespace uvo::backend {

Status register_postgres(Services& services) {
  const std::string database = services.config->setting(uvo::postgres::kDatabaseSetting);
  if (database.empty() || uvo::postgres::is_postgres_url(database)) return Status::Ok();
  return error(Code::kInvalidArgument,
               "--database must be a postgresql:// address (or be left out for the embedded store)");
}

}  // namespace uvo::backend
