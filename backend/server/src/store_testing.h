#pragma once
// The store the server's tests run on: the embedded store by default, or PostgreSQL when the environment
// variable UVO_TEST_DATABASE is "postgresql" (the second CTest registration of the suites sets it).
#include <memory>
#include <string>
#include <vector>

#include "store.h"

namespace uvo::backend::testing {

// True when the tests run on PostgreSQL.
bool on_postgres();
// A store in `data_dir` (the embedded one), or on a fresh database of the test PostgreSQL that goes away
// with the store.
Result<std::unique_ptr<Store>> open_test_store(const std::string& data_dir, std::vector<CompositeIndex> composites);

}  // namespace uvo::backend::testing
