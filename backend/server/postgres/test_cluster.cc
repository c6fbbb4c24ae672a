/*
 * Finds or starts the PostgreSQL cluster the tests use, once per process, and makes throwaway
 * databases on it. cluster_url takes the address from the file CTest's fixture names, or else runs
 * the cluster script to start one that writes its address into a temporary file, which a static
 * OwnCluster stops at exit. The outcome, address or error, is cached under a mutex, so later calls
 * neither reread nor retry. Each TestDatabase creates a uniquely named database through that
 * address, keeps a URL with the last path segment swapped for the name, and drops it by force when
 * destroyed.
 */
#include "test_cluster.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

#include "uvo/postgres/connection.h"

namespace uvo::postgres::testing {
namespace {

Result<std::string> read_url(const std::string& env_file) {
  std::ifstream in(env_file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "UVO_TEST_DATABASE=";
    // Only a line that starts with the key counts, and the first such line wins; a missing or
    // unreadable file falls through to kUnavailable.
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return backend::error(Code::kUnavailable, "No test PostgreSQL: " + env_file + " names none.");
}

// A cluster this process started (the test program was run outside CTest); stopped at exit.
struct OwnCluster {
  std::string env_file;
  ~OwnCluster() {
    // Empty when no cluster was started here, so nothing is stopped; this runs at static
    // destruction.
    if (env_file.empty()) return;
    const std::string cmd = std::string(UVO_PG_TEST_CLUSTER_SCRIPT) + " stop '" + env_file + "' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
  }
};

Result<std::string> start_own_cluster() {
  static OwnCluster own;
  char pattern[] = "/tmp/uvo-pg-env.XXXXXX";
  // The file is created only to reserve a unique name; the start script then writes the address
  // into it.
  const int fd = mkstemp(pattern);
  if (fd < 0) return backend::error(Code::kUnavailable, "Cannot create a file for the test PostgreSQL's address.");
  ::close(fd);
  own.env_file = pattern;
  const std::string cmd = std::string(UVO_PG_TEST_CLUSTER_SCRIPT) + " start '" + own.env_file + "' >/dev/null";
  if (std::system(cmd.c_str()) != 0) return backend::error(Code::kUnavailable, "The test PostgreSQL did not start.");
  return read_url(own.env_file);
}

std::string with_database(const std::string& url, const std::string& name) {
  const size_t slash = url.rfind('/');
  return url.substr(0, slash + 1) + name;
}

}  // namespace

Result<std::string> cluster_url() {
  static std::mutex mu;
  static std::optional<Result<std::string>> cached;
  std::lock_guard lock(mu);
  if (!cached) {
    const char* env_file = std::getenv("UVO_TEST_PG_ENV_FILE");
    cached = env_file && *env_file ? read_url(env_file) : start_own_cluster();
  }
  return *cached;
}

TestDatabase::TestDatabase() {
  auto admin_url = cluster_url();
  if (!admin_url.ok()) {
    status_ = admin_url.status();
    return;
  }
  static std::atomic<int> counter{0};
  std::random_device rd;
  name_ =
      "uvo_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd() % 100000);
  auto admin = Connection::open(admin_url.value());
  if (!admin.ok()) {
    status_ = admin.status();
    return;
  }
  // The name is made here from digits and letters only; CREATE DATABASE takes no parameters.
  status_ = admin.value()->run("CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0");
  url_ = with_database(admin_url.value(), name_);
}

TestDatabase::~TestDatabase() {
  if (!status_.ok() || name_.empty()) return;
  auto admin_url = cluster_url();
  if (!admin_url.ok()) return;
  auto admin = Connection::open(admin_url.value());
  if (admin.ok()) (void)admin.value()->run("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

}  // namespace uvo::postgres::testing
