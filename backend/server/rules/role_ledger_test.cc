// The role ledger against both engines: the first role recorded for an account holds.
#include "uvo/rules/role_ledger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "test_cluster.h"
#include "uvo/backend/random.h"

namespace uvo::rules {
namespace {

namespace fs = std::filesystem;

using postgres::testing::Engine;

// Runs each test once per engine. The SQLite engine gets a fresh temporary directory, and the
// PostgreSQL engine gets a test database.
class RoleLedgerTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::kPostgres) {
      pg_ = std::make_unique<postgres::testing::TestDatabase>();
      ASSERT_TRUE(pg_->status().ok()) << pg_->status().message;
    } else {
      dir_ = fs::temp_directory_path() / ("uvo-roles-" + backend::random_hex(6));
      fs::create_directories(dir_);
    }
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // A ledger on this test's store; two opened ledgers are two nodes (or two runs) on the same store.
  std::unique_ptr<RoleLedger> open() {
    auto opened = GetParam() == Engine::kPostgres ? RoleLedger::open_postgres(pg_->url())
                                                  : RoleLedger::open((dir_ / "roles.db").string());
    EXPECT_TRUE(opened.ok()) << opened.status().message;
    // A failed open is reported and returns null, and the tests' ASSERT then stops on it.
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }

  std::unique_ptr<postgres::testing::TestDatabase> pg_;
  fs::path dir_;
};

TEST_P(RoleLedgerTest, TheFirstRoleHoldsOnEveryLedgerOfTheStore) {
  auto one = open();
  auto two = open();
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(one->empty());
  EXPECT_EQ(one->role_of("u1"), "");
  one->record("u1", "student");
  EXPECT_FALSE(two->empty());
  // `two` has not seen u1, so it reaches the store, which ignores the insert. `one` already
  // remembers u1 and returns without storing anything.
  two->record("u1", "teacher");
  one->record("u1", "teacher");
  EXPECT_EQ(one->role_of("u1"), "student");
  EXPECT_EQ(two->role_of("u1"), "student");
  two->record("u2", "teacher");
  EXPECT_EQ(one->role_of("u2"), "teacher");
  EXPECT_EQ(one->role_of("u3"), "");
}

TEST_P(RoleLedgerTest, RacingRecordsKeepExactlyOneRole) {
  auto one = open();
  auto two = open();
  ASSERT_TRUE(one && two);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Odd threads record student through `one`, and even threads record teacher through `two`.
    // Whichever insert lands first must be the role both ledgers then read.
    threads.emplace_back([&, i] { (i % 2 ? *one : *two).record("racer", i % 2 ? "student" : "teacher"); });
  }
  for (auto& t : threads) t.join();
  const std::string role = one->role_of("racer");
  EXPECT_TRUE(role == "student" || role == "teacher") << role;
  EXPECT_EQ(two->role_of("racer"), role);
}

// Names each instantiation after its engine so a failure shows which store ran.
INSTANTIATE_TEST_SUITE_P(Engines, RoleLedgerTest, ::testing::Values(Engine::kFiles, Engine::kPostgres),
                         [](const auto& info) { return postgres::testing::engine_name(info.param); });

}  // namespace
}  // namespace uvo::rules
