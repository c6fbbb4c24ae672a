#pragma once
// The PostgreSQL the tests run against: the cluster CTest's fixture started (its address in the file
// named by UVO_TEST_PG_ENV_FILE), or, for a test program run alone, one this process starts with
// scripts/pg_test_cluster.sh and stops at exit. Each test takes a fresh database of its own.
#include <string>

#include "uvo/backend/status.h"

namespace uvo::postgres::testing {

// The address of the test cluster's maintenance database; an error when no cluster can be had.
backend::Result<std::string> cluster_url();

// Where a node's own stores keep their state in tests: files in the data folder, or the shared database.
enum class Engine { kFiles, kPostgres };
// "Files" or "Postgres", to name the parameterised tests (their CTest runs are told apart by "Postgres").
inline const char* engine_name(Engine engine) { return engine == Engine::kPostgres ? "Postgres" : "Files"; }

// A new empty UTF-8 database on the test cluster, dropped (with its connections) when this goes away.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  // Ok when the database was created.
  const backend::Status& status() const { return status_; }
  // Its address (with the password).
  const std::string& url() const { return url_; }
  // Its name.
  const std::string& name() const { return name_; }

 private:
  backend::Status status_;
  std::string name_;
  std::string url_;
};

}  // namespace uvo::postgres::testing
