// Durability on a PostgreSQL of the test's own: every acknowledged commit survives the database server
// stopping the way a crash would, and the store carries on once it is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "uvo/postgres/document_store.h"

namespace uvo::postgres {
namespace {

using backend::Code;
using backend::Map;
using backend::Value;
using backend::Write;

class PrivateCluster {
 public:
  PrivateCluster() : env_file_("/tmp/uvo-pg-durable-" + std::to_string(::getpid()) + ".env") {
    ok_ = script("start") == 0;
    std::ifstream in(env_file_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("UVO_TEST_DATABASE=", 0) == 0) url_ = line.substr(std::string("UVO_TEST_DATABASE=").size());
    }
  }
  ~PrivateCluster() { script("stop"); }
  int script(const std::string& action) {
    const std::string cmd = std::string(UVO_PG_TEST_CLUSTER_SCRIPT) + " " + action + " '" + env_file_ + "' >/dev/null";
    return std::system(cmd.c_str());
  }
  bool ok() const { return ok_ && !url_.empty(); }
  const std::string& url() const { return url_; }

 private:
  std::string env_file_;
  std::string url_;
  bool ok_ = false;
};

TEST(PostgresDurability, AcknowledgedCommitsSurviveACrashOfTheDatabase) {
  PrivateCluster cluster;
  ASSERT_TRUE(cluster.ok());
  auto opened = PgDocumentStore::open(cluster.url(), {}, 2);
  ASSERT_TRUE(opened.ok()) << opened.status().message;
  PgDocumentStore& store = *opened.value();
  constexpr int kCommits = 40;
  for (int i = 0; i < kCommits; ++i) {
    Write w;
    w.path = "journal/e" + std::to_string(i);
    w.fields = Map{{"i", i}};
    ASSERT_TRUE(store.commit({w}).ok()) << i;
  }
  ASSERT_EQ(cluster.script("crash"), 0);

  // While the database is down a commit fails as unavailable, and nothing claims it succeeded.
  Write during;
  during.path = "journal/during";
  auto down = store.commit({during});
  ASSERT_FALSE(down.ok());
  EXPECT_EQ(down.status().code, Code::kUnavailable) << down.status().message;

  ASSERT_EQ(cluster.script("restart"), 0);
  // The same store reconnects; a fresh one (another node) sees every acknowledged commit.
  Write after;
  after.path = "journal/after";
  auto back = store.commit({after});
  ASSERT_TRUE(back.ok()) << back.status().message;
  auto other = PgDocumentStore::open(cluster.url(), {}, 1);
  ASSERT_TRUE(other.ok()) << other.status().message;
  auto reader = other.value()->reader();
  ASSERT_TRUE(reader.ok());
  for (int i = 0; i < kCommits; ++i) {
    auto doc = reader.value()->get("journal/e" + std::to_string(i));
    ASSERT_TRUE(doc.ok() && doc.value()) << i;
    EXPECT_TRUE(doc.value()->fields.at("i") == Value(i));
  }
  EXPECT_FALSE(reader.value()->get("journal/during").value());
  reader.value().reset();  // the one connection of this store's pool goes back for the log
  auto log = other.value()->read_changes(0, 1000);
  ASSERT_TRUE(log.ok());
  EXPECT_EQ(log->size(), static_cast<size_t>(kCommits + 1));
}

}  // namespace
}  // namespace uvo::postgres
