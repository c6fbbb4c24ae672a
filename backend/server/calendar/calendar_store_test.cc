#include "uvo/calendar/calendar_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace uvo::calendar {
namespace {

struct TempDir {
  TempDir() {
    char t[] = "/tmp/uvo-calendar-store-XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST(CalendarStore, OneReminderClaimWinsAcrossConnectionsAndThreads) {
  TempDir dir;
  // Two stores on one file stand for two server processes sharing the data folder.
  auto a = CalendarStore::open(dir.path + "/calendar.db");
  auto b = CalendarStore::open(dir.path + "/calendar.db");
  ASSERT_TRUE(a.ok() && b.ok());
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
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

TEST(CalendarStore, AReleasedOrStaleClaimCanBeTakenAgain) {
  TempDir dir;
  auto s = CalendarStore::open(dir.path + "/calendar.db");
  ASSERT_TRUE(s.ok());
  CalendarStore& store = *s.value();
  ASSERT_EQ(store.claim_reminder("p", "r", 1, "one", 100, 0).value(), Claim::kClaimed);
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "two", 150, 50).value(), Claim::kTaken) << "a live claim holds";
  EXPECT_TRUE(store.release("p", "r", 1, "two").ok());
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "two", 150, 50).value(), Claim::kTaken) << "only its claimer releases";
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "two", 300, 200).value(), Claim::kClaimed)
      << "a stale claim is taken over";
  EXPECT_TRUE(store.mark_sent("p", "r", 1, "one").ok());
  EXPECT_EQ(store.sent_count("p", "r").value(), 0) << "the old claimer no longer holds it";
  EXPECT_TRUE(store.release("p", "r", 1, "two").ok());
  EXPECT_EQ(store.claim_reminder("p", "r", 1, "three", 310, 200).value(), Claim::kClaimed);
}

TEST(CalendarStore, SequenceRisesOnlyWhenWhatIsShownChanges) {
  TempDir dir;
  auto s = CalendarStore::open(dir.path + "/calendar.db");
  ASSERT_TRUE(s.ok());
  CalendarStore& store = *s.value();
  std::vector<SeenLesson> shown{{"a", "s1", "v1", 0}, {"b", "s2", "w1", 0}};
  ASSERT_TRUE(store.record_seen("owner", shown, {}).ok());
  EXPECT_EQ(shown[0].sequence, 0);
  shown = {{"a", "s1", "v1", 0}, {"b", "", "w2", 0}};
  ASSERT_TRUE(store.record_seen("owner", shown, {}).ok());
  EXPECT_EQ(shown[0].sequence, 0);
  EXPECT_EQ(shown[1].sequence, 1);
  EXPECT_EQ(shown[1].other_uid, "s2") << "the other person is remembered when the slot no longer names them";
  ASSERT_TRUE(store.record_seen("owner", shown, {"a"}).ok());
  auto rows = store.seen_by("owner");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->at(0).slot_path, "b");
  EXPECT_TRUE(store.seen_by("someone else")->empty());
  ASSERT_TRUE(store.forget_user("owner").ok());
  EXPECT_TRUE(store.seen_by("owner")->empty());
}

}  // namespace
}  // namespace uvo::calendar
