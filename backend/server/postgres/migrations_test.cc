// Schema migrations against a real PostgreSQL: once, in order, all or nothing, under a lock.
#include "uvo/postgres/migrations.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_cluster.h"

namespace uvo::postgres {
namespace {

using backend::Code;

class PostgresMigrations : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.status().ok()) << db_.status().message; }
  std::unique_ptr<Connection> connect() {
    auto c = Connection::open(db_.url());
    EXPECT_TRUE(c.ok()) << c.status().message;
    return c.ok() ? std::move(c.value()) : nullptr;
  }
  static bool table_exists(Connection& c, const std::string& name) {
    auto r = c.query("SELECT to_regclass($1) IS NOT NULL", {text(name)});
    return r.ok() && r->boolean(0, 0);
  }
  testing::TestDatabase db_;
};

TEST_F(PostgresMigrations, AnEmptyDatabaseGetsTheWholeSchemaOnce) {
  auto c = connect();
  ASSERT_TRUE(c);
  auto v0 = schema_version(*c);
  ASSERT_TRUE(v0.ok());
  EXPECT_EQ(v0.value(), 0);
  auto first = migrate(*c);
  ASSERT_TRUE(first.ok()) << first.status().message;
  EXPECT_EQ(first->from_version, 0);
  EXPECT_EQ(first->to_version, store_migrations().back().version);
  for (const char* table : {"docs", "idx", "meta", "commit_counter", "change_log", "schema_version"}) {
    EXPECT_TRUE(table_exists(*c, table)) << table;
  }
  auto again = migrate(*c);
  ASSERT_TRUE(again.ok()) << again.status().message;
  EXPECT_EQ(again->from_version, again->to_version);
  auto rows = c->query("SELECT count(*), count(DISTINCT version) FROM schema_version");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->integer(0, 0), static_cast<int64_t>(store_migrations().size()));
  EXPECT_EQ(rows->integer(0, 1), static_cast<int64_t>(store_migrations().size()));
}

TEST_F(PostgresMigrations, ADatabaseOfTheFirstVersionIsBroughtUpToDateKeepingItsData) {
  auto c = connect();
  ASSERT_TRUE(c);
  const std::vector<Migration> first_only = {store_migrations().front()};
  ASSERT_TRUE(migrate(*c, first_only).ok());
  ASSERT_TRUE(
      c->run("INSERT INTO docs (path, coll, grp, data, ctime, utime) VALUES ('a/1', 'a', 'a', '\\x7b7d', 1, 1)").ok());
  auto up = migrate(*c);
  ASSERT_TRUE(up.ok()) << up.status().message;
  EXPECT_EQ(up->from_version, 1);
  EXPECT_EQ(up->to_version, store_migrations().back().version);
  for (const char* table :
       {"auth_accounts", "auth_identities", "auth_refresh_tokens", "auth_reset_codes", "auth_throttles",
        "shared_secrets", "rules_first_roles", "storage_objects", "calendar_feeds", "calendar_settings",
        "calendar_seen", "calendar_reminders", "functions_lyrics"}) {
    EXPECT_TRUE(table_exists(*c, table)) << table;
  }
  auto kept = c->query("SELECT count(*) FROM docs WHERE path = 'a/1'");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->integer(0, 0), 1);
  // Versions are numbered 1, 2, ... without gaps, in order.
  for (size_t i = 0; i < store_migrations().size(); ++i) {
    EXPECT_EQ(store_migrations()[i].version, static_cast<int>(i) + 1);
  }
}

TEST_F(PostgresMigrations, NodesStartingTogetherMigrateOnce) {
  constexpr int kNodes = 6;
  std::vector<std::unique_ptr<Connection>> conns;
  for (int i = 0; i < kNodes; ++i) conns.push_back(connect());
  for (auto& c : conns) ASSERT_TRUE(c);
  std::vector<Result<MigrationReport>> reports(kNodes, backend::error(Code::kInternal, "not run"));
  std::vector<std::thread> threads;
  for (int i = 0; i < kNodes; ++i) threads.emplace_back([&, i] { reports[i] = migrate(*conns[i]); });
  for (auto& t : threads) t.join();
  int did_the_work = 0;
  for (auto& r : reports) {
    ASSERT_TRUE(r.ok()) << r.status().message;
    EXPECT_EQ(r->to_version, store_migrations().back().version);
    if (r->from_version == 0) ++did_the_work;
  }
  EXPECT_EQ(did_the_work, 1);
  auto rows = conns[0]->query("SELECT count(*) FROM schema_version");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->integer(0, 0), static_cast<int64_t>(store_migrations().size()));
}

TEST_F(PostgresMigrations, AFailingStepLeavesTheDatabaseAsItWas) {
  auto c = connect();
  ASSERT_TRUE(c);
  const std::vector<Migration> steps = {
      {1, "one", "CREATE TABLE one (x int);"},
      {2, "two", "CREATE TABLE two (x int); INSERT INTO two VALUES ('not a number');"},
  };
  auto r = migrate(*c, {steps[0]});
  ASSERT_TRUE(r.ok()) << r.status().message;
  r = migrate(*c, steps);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.status().message.find("migration 2 (two)"), std::string::npos) << r.status().message;
  EXPECT_FALSE(c->in_transaction());
  EXPECT_TRUE(table_exists(*c, "one"));
  EXPECT_FALSE(table_exists(*c, "two"));
  auto v = schema_version(*c);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v.value(), 1);
}

TEST_F(PostgresMigrations, ANewerSchemaThanThisProgramKnowsIsRefused) {
  auto c = connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(migrate(*c).ok());
  ASSERT_TRUE(c->run("INSERT INTO schema_version (version, name) VALUES (999, 'from the future')").ok());
  auto r = migrate(*c);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kFailedPrecondition);
  EXPECT_NE(r.status().message.find("version 999"), std::string::npos) << r.status().message;
}

TEST(PostgresMigrationsEncoding, ADatabaseThatIsNotUtf8IsRefused) {
  auto admin_url = testing::cluster_url();
  ASSERT_TRUE(admin_url.ok()) << admin_url.status().message;
  auto admin = Connection::open(admin_url.value());
  ASSERT_TRUE(admin.ok());
  const std::string name = "uvo_test_ascii_" + std::to_string(::getpid());
  (void)admin.value()->run("DROP DATABASE IF EXISTS " + name);
  ASSERT_TRUE(admin.value()->run("CREATE DATABASE " + name + " ENCODING 'SQL_ASCII' TEMPLATE template0").ok());
  {
    std::string url = admin_url.value();
    url = url.substr(0, url.rfind('/') + 1) + name;
    auto c = Connection::open(url);
    ASSERT_TRUE(c.ok());
    auto r = migrate(*c.value());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code, Code::kFailedPrecondition);
    EXPECT_NE(r.status().message.find("UTF8"), std::string::npos) << r.status().message;
    EXPECT_EQ(schema_version(*c.value()).value(), 0);
  }
  (void)admin.value()->run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace
}  // namespace uvo::postgres
