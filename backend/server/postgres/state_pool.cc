#include "uvo/postgres/state_pool.h"

#include "uvo/postgres/migrations.h"

namespace uvo::postgres {

Result<std::unique_ptr<ConnectionPool>> open_state_pool(const std::string& url, size_t size) {
  auto pool = std::make_unique<ConnectionPool>(url, size);
  auto lease = pool->acquire();
  if (!lease.ok()) return lease.status();
  if (auto migrated = migrate(**lease); !migrated.ok()) return migrated.status();
  return pool;
}

}  // namespace uvo::postgres
