// The server's store on PostgreSQL as nodes see it: every commit, their own and the other nodes', reaches the
// change listener once and in sequence order, also across a lost connection; a node the log was trimmed past
// is told so; a commit is acknowledged after its changes went to the listener.
#include "uvo/postgres/store_engine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "test_cluster.h"
#include "uvo/postgres/connection.h"

namespace uvo::postgres {
namespace {

using backend::ChangeBatch;
using backend::Map;
using backend::Value;
using backend::Write;

Write set_doc(const std::string& path, int64_t v) {
  Write w;
  w.path = path;
  w.fields = Map{{"v", Value(v)}};
  return w;
}

// The paths a listener received, in order.
struct Heard {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> paths;
  void add(const ChangeBatch& b) {
    std::lock_guard lock(mu);
    for (const auto& c : *b) paths.push_back(c.path);
    cv.notify_all();
  }
  // Waits (up to 30 s) for `n` paths and returns what was heard.
  std::vector<std::string> wait_for(size_t n) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return paths.size() >= n; });
    return paths;
  }
};

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.status().ok()) << db_.status().message; }
  std::unique_ptr<PgStore> open(StoreEngineOptions options = {}) {
    options.pool_size = 6;
    options.poll = std::chrono::milliseconds(200);
    auto s = PgStore::open(db_.url(), {}, options);
    EXPECT_TRUE(s.ok()) << s.status().message;
    return s.ok() ? std::move(s.value()) : nullptr;
  }
  testing::TestDatabase db_;
};

TEST_F(PgStoreTest, EveryNodeHearsEveryCommitOnceInSequenceOrder) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  Heard on_a, on_b;
  a->set_change_listener([&](ChangeBatch batch) { on_a.add(batch); });
  b->set_change_listener([&](ChangeBatch batch) { on_b.add(batch); });
  // Both nodes commit at once, from several threads each.
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        auto& node = (t % 2) ? *a : *b;
        auto r = node.commit({set_doc("items/t" + std::to_string(t) + "-" + std::to_string(i), i)});
        EXPECT_TRUE(r.ok()) << r.status().message;
      }
    });
  }
  for (auto& w : writers) w.join();
  auto heard_a = on_a.wait_for(100);
  auto heard_b = on_b.wait_for(100);
  ASSERT_EQ(heard_a.size(), 100u);
  // The same commits in the same order on both nodes: the order of the log.
  EXPECT_EQ(heard_a, heard_b);
  auto log = a->documents().read_changes(0, 1000);
  ASSERT_TRUE(log.ok()) << log.status().message;
  std::vector<std::string> logged;
  for (const auto& c : log.value()) {
    for (const auto& change : c.changes) logged.push_back(change.path);
  }
  EXPECT_EQ(heard_a, logged);
  // Nothing arrives twice later on.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(on_a.wait_for(0).size(), 100u);
  EXPECT_EQ(on_b.wait_for(0).size(), 100u);
}

TEST_F(PgStoreTest, ACommitIsAcknowledgedAfterItsChangesReachedTheListener) {
  auto a = open();
  ASSERT_TRUE(a);
  std::atomic<int> delivered{0};
  a->set_change_listener([&](ChangeBatch) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++delivered;
  });
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(a->commit({set_doc("acks/d" + std::to_string(i), i)}).ok());
    EXPECT_EQ(delivered.load(), i + 1);
  }
}

// Commits queued back to back (one connection's unacknowledged writes to different documents) take effect,
// reach the listener and are acknowledged in the order they were queued.
TEST_F(PgStoreTest, QueuedCommitsTakeEffectInTheOrderQueued) {
  auto a = open();
  ASSERT_TRUE(a);
  Heard heard;
  a->set_change_listener([&](ChangeBatch batch) { heard.add(batch); });
  constexpr int kCommits = 120;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> acknowledged;
  std::vector<std::string> queued;
  for (int i = 0; i < kCommits; ++i) {
    queued.push_back("order/d" + std::to_string(i * 7919 % 1000));  // paths that do not sort in queue order
    a->commit_async({set_doc(queued.back(), i)}, nullptr, [&, i](Result<backend::CommitResult> r) {
      EXPECT_TRUE(r.ok()) << r.status().message;
      std::lock_guard lock(mu);
      acknowledged.push_back(i);
      cv.notify_all();
    });
  }
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return acknowledged.size() == kCommits; }));
  }
  for (int i = 0; i < kCommits; ++i) EXPECT_EQ(acknowledged[i], i);
  EXPECT_EQ(heard.wait_for(kCommits), queued);
  auto log = a->documents().read_changes(0, 1000);
  ASSERT_TRUE(log.ok()) << log.status().message;
  std::vector<std::string> logged;
  for (const auto& c : log.value()) logged.push_back(c.changes.at(0).path);
  EXPECT_EQ(logged, queued);
}

// Two nodes whose queued commits lock the same documents in opposite orders: the groups may deadlock, and the
// commits of the group that loses run again one by one; every commit takes effect once.
TEST_F(PgStoreTest, GroupsThatDeadlockAcrossNodesStillCommitEveryCommit) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  constexpr int kRounds = 3;
  std::atomic<int> failed{0};
  std::atomic<int> done{0};
  std::mutex mu;
  std::condition_variable cv;
  auto finish = [&](Result<backend::CommitResult> r) {
    if (!r.ok()) ++failed;
    std::lock_guard lock(mu);
    ++done;
    cv.notify_all();
  };
  auto bump = [](const std::string& path) {
    Write w = set_doc(path, 0);
    w.fields.clear();
    w.merge = true;
    w.transforms.push_back(backend::FieldTransform{{"n"}, backend::TransformKind::kIncrement, backend::Value(1)});
    return w;
  };
  for (int round = 0; round < kRounds; ++round) {
    a->commit_async({bump("dead/x")}, nullptr, finish);
    a->commit_async({bump("dead/y")}, nullptr, finish);
    b->commit_async({bump("dead/y")}, nullptr, finish);
    b->commit_async({bump("dead/x")}, nullptr, finish);
  }
  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return done.load() == 4 * kRounds; }));
  EXPECT_EQ(failed.load(), 0);
  auto reader = a->documents().reader();
  ASSERT_TRUE(reader.ok());
  for (const char* path : {"dead/x", "dead/y"}) {
    auto doc = reader.value()->get(path);
    ASSERT_TRUE(doc.ok() && doc.value()) << path;
    EXPECT_TRUE(doc.value()->fields.at("n") == backend::Value(int64_t{2 * kRounds})) << path;
  }
}

TEST_F(PgStoreTest, ANodeThatLostItsConnectionCatchesUpFromTheLog) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  Heard on_a;
  a->set_change_listener([&](ChangeBatch batch) { on_a.add(batch); });
  ASSERT_TRUE(b->commit({set_doc("lost/before", 0)}).ok());
  ASSERT_EQ(on_a.wait_for(1).size(), 1u);
  // Every connection of the database is cut, node A's included, while B keeps writing.
  auto admin = Connection::open(db_.url());
  ASSERT_TRUE(admin.ok());
  ASSERT_TRUE(admin.value()
                  ->run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                        "AND pid <> pg_backend_pid()")
                  .ok());
  std::vector<std::string> expected{"lost/before"};
  for (int i = 0; i < 20; ++i) {
    const std::string path = "lost/d" + std::to_string(i);
    // B's own pooled connections were cut too: a commit may fail once before B reconnects.
    auto r = b->commit({set_doc(path, i)});
    if (!r.ok()) r = b->commit({set_doc(path, i)});
    ASSERT_TRUE(r.ok()) << r.status().message;
    expected.push_back(path);
  }
  EXPECT_EQ(on_a.wait_for(expected.size()), expected);
}

TEST_F(PgStoreTest, ANodeTheLogWasTrimmedPastIsToldSo) {
  StoreEngineOptions trimming;
  trimming.log_keep_commits = 0;
  trimming.log_keep = std::chrono::milliseconds(0);
  trimming.trim_every = std::chrono::milliseconds(0);
  auto a = open();
  auto b = open(trimming);
  ASSERT_TRUE(a && b);
  // A's listener holds its first commit until B has trimmed what followed.
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> entered;
  std::atomic<bool> first_call{true};
  Heard on_a;
  std::atomic<int> gaps{0};
  a->set_change_listener([&](ChangeBatch batch) {
    if (first_call.exchange(false)) {
      entered.set_value();
      released.wait();
    }
    on_a.add(batch);
  });
  a->set_gap_listener([&] { ++gaps; });
  ASSERT_TRUE(b->commit({set_doc("trim/first", 0)}).ok());
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // A misses the announcements of what follows (its connections are cut), and the log loses it.
  auto admin = Connection::open(db_.url());
  ASSERT_TRUE(admin.ok());
  ASSERT_TRUE(admin.value()
                  ->run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                        "AND pid <> pg_backend_pid()")
                  .ok());
  for (int i = 0; i < 5; ++i) {
    auto r = b->commit({set_doc("trim/d" + std::to_string(i), i)});
    if (!r.ok()) r = b->commit({set_doc("trim/d" + std::to_string(i), i)});  // B's pool was cut too
    ASSERT_TRUE(r.ok()) << r.status().message;
  }
  for (int tries = 0; tries < 300; ++tries) {
    auto left = admin.value()->query("SELECT count(*) FROM change_log");
    ASSERT_TRUE(left.ok());
    if (left->integer(0, 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  release.set_value();
  for (int tries = 0; tries < 300 && gaps.load() == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(gaps.load(), 1);
  // Delivery goes on from the newest commit.
  ASSERT_TRUE(b->commit({set_doc("trim/after", 9)}).ok());
  auto heard = on_a.wait_for(2);
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard.back(), "trim/after");
}

}  // namespace
}  // namespace uvo::postgres
