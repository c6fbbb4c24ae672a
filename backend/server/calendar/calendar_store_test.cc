/*
 * Runs each case against two store engines: a SQLite file in a fresh temporary folder and a fresh
 * PostgreSQL test database. Opening the store twice in one test models two server processes
 * sharing the same data. The cases check that exactly one concurrent reminder claim wins, that
 * claims can be released or taken over when stale, the rules for lesson sequence numbers, and that
 * feeds and settings are visible to every store and removed by forget_user.
 */
#include "uvo/calendar/calendar_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "test_cluster.h"

namespace uvo::calendar {
namespace {

struct TempDir {
  // mkdtemp fills in the XXXXXX in the local array, and the result is copied into path before the
  // array goes away.
  TempDir() {
    char t[] = "/tmp/uvo-calendar-store-XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

// The engine under test: a SQLite file in a temporary folder, or a fresh PostgreSQL database.
using postgres::testing::Engine;

class CalendarStoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    // Only the PostgreSQL run needs a database. The file run relies on dir_, which is new for each
    // test object.
    if (GetParam() == Engine::kPostgres) {
      pg_ = std::make_unique<postgres::testing::TestDatabase>();
      ASSERT_TRUE(pg_->status().ok()) << pg_->status().message;
    }
  }
  // A store on this test's file or database; two opened stores stand for two server processes (nodes).
  Result<std::unique_ptr<CalendarStore>> open() {
    return GetParam() == Engine::kPostgres ? CalendarStore::open_postgres(pg_->url())
                                           : CalendarStore::open(dir_.path + "/calendar.db");
  }

  TempDir dir_;
  std::unique_ptr<postgres::testing::TestDatabase> pg_;
};

TEST_P(CalendarStoreTest, OneReminderClaimWinsAcrossConnectionsAndThreads) {
  // Two stores on one file (or database) stand for two server processes.
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a.ok() && b.ok());
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
  // Eight threads alternate between the two stores. With stale_before 0, any existing claim
  // (claimed_at 5000000 >= 0) counts as live, so only the first insert wins.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      CalendarStore& s = i % 2 ? *b.value() : *a.value();
      auto c = s.claim_reminder("t/slots/x", "student", 1000, "claimer-" + std::to_string(i), 5'000'000, 0);
      if (c.ok() && c.value() == Claim::kClaimed) {
        ++claimed;
        EXPECT_TRUE(s.mark_sent("t/slots/x", "student", 1000, "claimer-" + std::to_string(i)).ok());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(claimed.load(), 1);
  EXPECT_EQ(a.value()->sent_count("t/slots/x", "student").value(), 1);
  // Sent is final, even for a claim that would count as stale.
  EXPECT_EQ(b.value()->claim_reminder("t/slots/x", "student", 1000, "late", 9'000'000'000, 9'000'000'000).value(),
            Claim::kTaken);
  // Another start (a moved lesson) or another recipient is a reminder of its own.
  EXPECT_EQ(b.value()->claim_reminder("t/slots/x", "student", 2000, "c", 1, 0).value(), Claim::kClaimed);
  EXPECT_EQ(b.value()->claim_reminder("t/slots/x", "teacher", 1000, "c", 1, 0).value(), Claim::kClaimed);
}

TEST_P(CalendarStoreTest, AReleasedOrStaleClaimCanBeTakenAgain) {
  auto s = open();
  ASSERT_TRUE(s.ok());
  CalendarStore& store = *s.value();
  ASSERT_EQ(store.claim_reminder("p", "r", 1, "one", 100, 0).value(), Claim::kClaimed);
  // The claim at 100 against stale_before 50 holds, because 100 >= 50.
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "two", 150, 50).value(), Claim::kTaken) << "a live claim holds";
  // Succeeds but deletes nothing, since "one" holds the row.
  EXPECT_TRUE(store.release("p", "r", 1, "two").ok());
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "two", 150, 50).value(), Claim::kTaken) << "only its claimer releases";
  // 100 < 200, so "two" takes the row over at 300.
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "two", 300, 200).value(), Claim::kClaimed)
      << "a stale claim is taken over";
  // Matches no row, since the claimer is now "two", yet still returns Ok.
  EXPECT_TRUE(store.mark_sent("p", "r", 1, "one").ok());
  EXPECT_EQ(store.sent_count("p", "r").value(), 0) << "the old claimer no longer holds it";
  // Deletes "two"'s unsent row, leaving no row, so the next claim inserts afresh.
  EXPECT_TRUE(store.release("p", "r", 1, "two").ok());
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "three", 310, 200).value(), Claim::kClaimed);
}

TEST_P(CalendarStoreTest, SequenceRisesOnlyWhenWhatIsShownChanges) {
  auto s = open();
  ASSERT_TRUE(s.ok());
  CalendarStore& store = *s.value();
  std::vector<SeenLesson> shown{{"a", "s1", "v1", 0}, {"b", "s2", "w1", 0}};
  ASSERT_TRUE(store.record_seen("owner", shown, {}).ok());
  EXPECT_EQ(shown[0].sequence, 0);
  // Slot "a" keeps fingerprint v1 and so keeps sequence 0. Slot "b" changes from w1 to w2, so 0 +
  // 1 = 1.
  shown = {{"a", "s1", "v1", 0}, {"b", "", "w2", 0}};
  ASSERT_TRUE(store.record_seen("owner", shown, {}).ok());
  EXPECT_EQ(shown[0].sequence, 0);
  EXPECT_EQ(shown[1].sequence, 1);
  EXPECT_EQ(shown[1].other_uid, "s2") << "the other person is remembered when the slot no longer names them";
  // "a" is upserted again and then deleted by forget, since deletions run last, leaving only "b".
  ASSERT_TRUE(store.record_seen("owner", shown, {"a"}).ok());
  auto rows = store.seen_by("owner");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->at(0).slot_path, "b");
  EXPECT_TRUE(store.seen_by("someone else")->empty());
  ASSERT_TRUE(store.forget_user("owner").ok());
  EXPECT_TRUE(store.seen_by("owner")->empty());
}

TEST_P(CalendarStoreTest, FeedsAndChoicesAreSeenByEveryStoreAndForgotten) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a.ok() && b.ok());
  CalendarStore& one = *a.value();
  CalendarStore& two = *b.value();
  EXPECT_FALSE(two.feed_of("u1").value().has_value());
  ASSERT_TRUE(one.put_feed("u1", "nonce-1", "digest-1").ok());
  EXPECT_EQ(two.feed_of("u1").value()->nonce, "nonce-1");
  EXPECT_EQ(two.feed_by_digest("digest-1").value()->uid, "u1");
  // A new nonce retires the old address.
  ASSERT_TRUE(two.put_feed("u1", "nonce-2", "digest-2").ok());
  EXPECT_FALSE(one.feed_by_digest("digest-1").value().has_value());
  EXPECT_EQ(one.feed_by_digest("digest-2").value()->nonce, "nonce-2");
  // digest-2 already belongs to u1, so the UNIQUE digest makes this insert fail.
  EXPECT_FALSE(one.put_feed("u2", "n", "digest-2").ok()) << "a token digest belongs to one feed";

  auto fresh = one.settings_of("u1");
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->reminder.has_value());
  EXPECT_EQ(fresh->time_zone, "");
  ASSERT_TRUE(one.put_settings("u1", std::string("2h"), std::nullopt).ok());
  // Partial updates from two different stores merge into one row.
  ASSERT_TRUE(two.put_settings("u1", std::nullopt, std::string("Europe/Oslo")).ok());
  auto both = one.settings_of("u1");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->reminder, std::optional<std::string>("2h")) << "a choice left out keeps the stored one";
  EXPECT_EQ(both->time_zone, "Europe/Oslo");
  ASSERT_TRUE(two.put_settings("u1", std::string("off"), std::nullopt).ok());
  EXPECT_EQ(one.settings_of("u1")->reminder, std::optional<std::string>("off"));
  EXPECT_EQ(one.settings_of("u1")->time_zone, "Europe/Oslo");

  ASSERT_TRUE(one.drop_feed("u1").ok());
  EXPECT_FALSE(two.feed_by_digest("digest-2").value().has_value());
  ASSERT_TRUE(one.put_feed("u1", "nonce-3", "digest-3").ok());
  ASSERT_TRUE(two.forget_user("u1").ok());
  EXPECT_FALSE(one.feed_of("u1").value().has_value());
  // After forget_user, settings read as defaults again.
  EXPECT_FALSE(one.settings_of("u1")->reminder.has_value());
}

// The suite runs once per engine, with the engine name as the test name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, CalendarStoreTest, ::testing::Values(Engine::kFiles, Engine::kPostgres),
                         [](const auto& info) { return postgres::testing::engine_name(info.param); });

}  // namespace
}  // namespace uvo::calendar
