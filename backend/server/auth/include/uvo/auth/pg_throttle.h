#pragma once
// Throttles whose counts live in the PostgreSQL database several nodes share: failures made through any
// node add up, and a key locked on one node is locked on all. Each step is one atomic statement.
#include <memory>
#include <string>

#include "uvo/auth/throttle.h"
#include "uvo/postgres/pool.h"

namespace uvo::auth {

// Throttles on the database at `url` (schema migrated first), sharing one small pool. A database that
// cannot be reached blocks attempts rather than letting them through unthrottled.
backend::Result<ThrottleFactory> pg_throttles(const std::string& url);

}  // namespace uvo::auth
