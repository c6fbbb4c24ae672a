// The server on a PostgreSQL store is not wired yet: a server started with --database postgresql://...
// refuses to start rather than quietly keep its data in the embedded store.
#include "uvo/backend/services.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"

namespace uvo::backend {

Status register_postgres(Services& services) {
  const std::string database = services.config->setting(uvo::postgres::kDatabaseSetting);
  if (database.empty()) return Status::Ok();
  if (uvo::postgres::is_postgres_url(database)) {
    return error(Code::kFailedPrecondition,
                 "the PostgreSQL store is not available in this build yet; run with the embedded store");
  }
  return error(Code::kInvalidArgument,
               "--database must be a postgresql:// address (or be left out for the embedded store)");
}

}  // namespace uvo::backend
