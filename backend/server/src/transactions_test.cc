// Server-side transactions that answer through a callback: racing read-modify-write transactions on
// one document all apply (conflicts run again on the deferring workers), a body's error writes
// nothing, and a transaction that keeps conflicting gives up with its conflict.
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "client_api.h"
#include "store_testing.h"

namespace fs = std::filesystem;

namespace uvo::backend {
namespace {

// Each test gets a directory named by process id and test name, so parallel runs and tests do not
// share a store. `open_test_store` lets the same tests run on either backend.
class AsyncTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("uvo-async-tx-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same process id and name.
    fs::remove_all(dir_);
    store_ = std::move(testing::open_test_store(dir_.string(), {}).value());
    engine_ = std::make_unique<QueryEngine>(*store_, "http://console");
    db_ = std::make_unique<ServerDatabase>(*store_, *engine_);
  }
  void TearDown() override {
    // The pool is joined first so no deferred attempt is still running when the database, engine
    // and store are freed. They are reset in reverse order of creation because each holds a
    // reference to what came before.
    pool_.join();
    db_.reset();
    engine_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }
  // Counts each rerun handed to the pool, which lets tests check how many attempts conflicted.
  std::function<void(std::function<void()>)> defer() {
    return [this](std::function<void()> task) {
      deferred_++;
      boost::asio::post(pool_, std::move(task));
    };
  }
  // Gives -1 when `counters/c` is missing or its `n` is not an integer.
  int64_t counter_value() {
    auto doc = db_->get("counters/c");
    EXPECT_TRUE(doc.ok());
    if (!doc.ok() || !doc.value()) return -1;
    const Value* n = lookup(doc.value()->fields, {"n"});
    const int64_t* i = n ? std::get_if<int64_t>(&n->v) : nullptr;
    return i ? *i : -1;
  }

  // A body that adds one to counters/c and records the value it wrote.
  static std::function<Result<std::vector<Write>>(TransactionReader&)> increment(std::shared_ptr<int64_t> wrote) {
    // A missing document or a non-integer `n` counts as 0, so the first commit writes 1.
    return [wrote](TransactionReader& tx) -> Result<std::vector<Write>> {
      auto doc = tx.get("counters/c");
      if (!doc.ok()) return doc.status();
      int64_t n = 0;
      if (doc.value()) {
        const Value* v = lookup(doc.value()->fields, {"n"});
        if (const int64_t* i = v ? std::get_if<int64_t>(&v->v) : nullptr) n = *i;
      }
      Write w;
      w.path = "counters/c";
      w.fields = Map{{"n", Value(n + 1)}};
      *wrote = n + 1;
      std::vector<Write> writes;
      writes.push_back(std::move(w));
      return writes;
    };
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<QueryEngine> engine_;
  std::unique_ptr<ServerDatabase> db_;
  // The workers where conflicting attempts run again.
  boost::asio::thread_pool pool_{4};
  std::atomic<int> deferred_{0};
};

// 24 threads start one transaction each. Each transaction may try more times than there are other
// callers whose commits could conflict with it.
TEST_F(AsyncTransactionTest, RacingIncrementsAllApplyOnce) {
  constexpr int kCalls = 24;
  std::vector<std::promise<Result<CommitResult>>> outcomes(kCalls);
  std::vector<std::shared_ptr<int64_t>> wrote;
  std::vector<std::thread> callers;
  for (int i = 0; i < kCalls; ++i) wrote.push_back(std::make_shared<int64_t>(0));
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&, i] {
      db_->run_transaction_async(increment(wrote[i]), kCalls + 1, defer(),
                                 [&outcomes, i](Result<CommitResult> r) { outcomes[i].set_value(std::move(r)); });
    });
  }
  // Joining only means every transaction has started; the futures below wait for their results.
  for (auto& t : callers) t.join();
  std::set<int64_t> seen;
  for (int i = 0; i < kCalls; ++i) {
    auto r = outcomes[i].get_future().get();
    ASSERT_TRUE(r.ok()) << r.status().message;
    // `wrote[i]` holds the value from the last attempt that ran, which is the one that committed.
    seen.insert(*wrote[i]);
  }
  // 24 increments from a missing document give 24.
  EXPECT_EQ(counter_value(), kCalls);
  // Each caller's last attempt is the one that committed: together they wrote 1..kCalls.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kCalls));
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), kCalls);
}

// The body reads, then fails: `done` gets its status, nothing is committed and nothing is
// deferred.
TEST_F(AsyncTransactionTest, ABodysErrorEndsItWithoutWriting) {
  std::promise<Result<CommitResult>> outcome;
  db_->run_transaction_async(
      [](TransactionReader& tx) -> Result<std::vector<Write>> {
        auto doc = tx.get("counters/c");
        if (!doc.ok()) return doc.status();
        return error(Code::kFailedPrecondition, "Not enough coins.");
      },
      5, defer(), [&](Result<CommitResult> r) { outcome.set_value(std::move(r)); });
  auto r = outcome.get_future().get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kFailedPrecondition);
  EXPECT_EQ(r.status().message, "Not enough coins.");
  // -1 because `counters/c` was never created.
  EXPECT_EQ(counter_value(), -1);
  EXPECT_EQ(deferred_, 0);
}

// The body commits straight to the store after its read, so the version guarding its own write is
// always stale and every attempt is aborted.
TEST_F(AsyncTransactionTest, KeepsConflictingUntilItsAttemptsAreUsed) {
  // Every attempt reads, then the document changes before the attempt commits.
  std::atomic<int> attempts{0};
  std::promise<Result<CommitResult>> outcome;
  db_->run_transaction_async(
      [&](TransactionReader& tx) -> Result<std::vector<Write>> {
        ++attempts;
        auto doc = tx.get("counters/c");
        if (!doc.ok()) return doc.status();
        Write meddle;
        meddle.path = "counters/c";
        // `attempts` is incremented first, so the three attempts write 1001, 1002 and 1003.
        meddle.fields = Map{{"n", Value(int64_t{1000 + attempts})}};
        std::vector<Write> others;
        others.push_back(std::move(meddle));
        EXPECT_TRUE(store_->commit(std::move(others)).ok());
        Write w;
        w.path = "counters/c";
        w.fields = Map{{"n", Value(int64_t{-5})}};
        std::vector<Write> writes;
        writes.push_back(std::move(w));
        return writes;
      },
      3, defer(), [&](Result<CommitResult> r) { outcome.set_value(std::move(r)); });
  auto r = outcome.get_future().get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kAborted);
  EXPECT_EQ(attempts, 3);
  // Three attempts mean two reruns. The last conflict finds no attempts left and answers without
  // deferring.
  EXPECT_EQ(deferred_, 2);
  // The third attempt's meddling write, 1003, is the last commit that succeeded.
  EXPECT_EQ(counter_value(), 1003);
}

}  // namespace
}  // namespace uvo::backend
