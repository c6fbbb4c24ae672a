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
// The flags that put a uvo-backend started on `data_dir` on PostgreSQL when the tests run there
// ("--database" and a fresh database of the test cluster, the same one for every start on that folder); none
// otherwise.
std::vector<std::string> test_server_database_args(const std::string& data_dir);

}  // namespace uvo::backend::testing
