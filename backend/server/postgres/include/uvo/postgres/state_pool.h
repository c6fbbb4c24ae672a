#pragma once
// The connections a node's own small stores (accounts, throttles, keys, files, ...) use when their state
// is kept in the shared PostgreSQL database.
#include <memory>
#include <string>

#include "uvo/postgres/pool.h"

namespace uvo::postgres {

// The number of connections each such store keeps.
inline constexpr size_t kStatePoolSize = 3;

// A pool of `size` connections to `url`, after bringing the database's schema to the newest version
// (unavailable when the database cannot be reached, the migration's error when it fails).
Result<std::unique_ptr<ConnectionPool>> open_state_pool(const std::string& url, size_t size = kStatePoolSize);

}  // namespace uvo::postgres
