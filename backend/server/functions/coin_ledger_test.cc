/*
 * Pins the catalogue contents and the ledger arithmetic. The catalogue tests compare every event
 * and reward to an expected table, including display order and misses for unknown or differently
 * cased names. The ledger tests chain apply_coin_change calls through creation, earning, spending
 * with an unlock, and history trimming. They also check which writes coin_writes produces with and
 * without a profile.
 */
#include "coin_ledger.h"

#include <gtest/gtest.h>

#include "coin_catalogue.h"

namespace uvo::functions {
namespace {

TEST(CoinCatalogue, EventsPayTheAnnouncedAmountsIntoTheirCategories) {
  struct Case {
    const char* event;
    int amount;
    const char* category;
    bool once_per_song;
  };
  const Case cases[] = {
      {"addSong", 10, "addedSongs", false},       {"startSong", 25, "startedSongs", true},
      {"masterSong", 100, "masteredSongs", true}, {"addNote", 10, "notes", false},
      {"shareResource", 50, "resources", false},  {"lyricSearch", 2, "lyrics", false},
  };
  // The size is checked first, so the loop also proves that no unlisted event exists.
  ASSERT_EQ(coin_events().size(), std::size(cases));
  for (const auto& c : cases) {
    const CoinEvent* e = find_coin_event(c.event);
    ASSERT_NE(e, nullptr) << c.event;
    EXPECT_EQ(e->amount, c.amount) << c.event;
    EXPECT_EQ(e->category, c.category) << c.event;
    EXPECT_EQ(e->once_per_subject, c.once_per_song) << c.event;
    // Daily caps are only required to be positive, not pinned to exact values.
    EXPECT_GT(e->daily_cap, 0) << c.event;
  }
  EXPECT_EQ(find_coin_event("shareUvoStudio"), nullptr);
}

TEST(CoinCatalogue, RewardsInDisplayOrderWithCosts) {
  struct Case {
    const char* id;
    int cost;
    RewardAction action;
    bool repeatable;
  };
  const Case cases[] = {
      {"celebrate", 100, RewardAction::kInstant, true},       {"dailyQuoteWidget", 1000, RewardAction::kUnlock, false},
      {"discordInvite", 5000, RewardAction::kContact, false}, {"aiPoem", 10000, RewardAction::kGenerate, false},
      {"aiAvatar", 20000, RewardAction::kGenerate, false},    {"freeLesson", 50000, RewardAction::kContact, false},
  };
  ASSERT_EQ(rewards().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Indexing rewards() pins the display order, while find_reward checks lookup by id.
    EXPECT_EQ(rewards()[i].id, cases[i].id);
    const Reward* r = find_reward(cases[i].id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cost, cases[i].cost);
    EXPECT_EQ(r->action, cases[i].action);
    EXPECT_EQ(r->repeatable, cases[i].repeatable);
  }
  // Lookup is case-sensitive.
  EXPECT_EQ(find_reward("CELEBRATE"), nullptr);
}

TEST(CoinLedger, ChangesApplyToTheStoredDocument) {
  // A missing document starts empty and owned by the given name.
  CoinChange earn{10, "addedSongs", "Added a new song: \"A\"", "e1", "", 1'700'000'000'000'000};
  Map first = apply_coin_change(nullptr, "Sam", earn);
  EXPECT_EQ(int_field(first, "balance"), 10);
  EXPECT_EQ(int_field(map_field(first, "breakdown"), "addedSongs"), 10);
  EXPECT_EQ(text_field(first, "ownerName"), "Sam");
  ASSERT_EQ(array_field(first, "coinHistory").size(), 1u);

  CoinChange second{100, "masteredSongs", "Mastered a song", "e2", "", 1'700'000'000'500'000};
  // With an existing document, the owner name argument is not used; "Sam" stays.
  Map after = apply_coin_change(&first, "ignored", second);
  CoinChange spend{-100, "", "Unlocked reward: Daily Quote Widget", "e3", "dailyQuoteWidget", 1'700'000'001'000'000};
  Map spent = apply_coin_change(&after, "ignored", spend);

  // 10 earned + 100 earned − 100 spent = 10.
  EXPECT_EQ(int_field(spent, "balance"), 10);
  Map breakdown = map_field(spent, "breakdown");
  EXPECT_EQ(int_field(breakdown, "addedSongs"), 10);
  EXPECT_EQ(int_field(breakdown, "masteredSongs"), 100);
  // Only the two earning categories appear; the spend added no key.
  EXPECT_EQ(breakdown.size(), 2u) << "spending leaves the lifetime breakdown alone";
  EXPECT_TRUE(bool_field(map_field(spent, "unlockedRewards"), "dailyQuoteWidget"));
  EXPECT_EQ(text_field(spent, "ownerName"), "Sam");
  Array history = array_field(spent, "coinHistory");
  ASSERT_EQ(history.size(), 3u);
  const Map& last = *history.back().map();
  EXPECT_EQ(text_field(last, "id"), "e3");
  EXPECT_EQ(int_field(last, "amountChange"), -100);
  EXPECT_EQ(text_field(last, "description"), "Unlocked reward: Daily Quote Widget");
  // The entry date round-trips exactly through timestamp_of_us and us_of.
  EXPECT_EQ(us_of(*time_field(last, "date")), 1'700'000'001'000'000);
}

TEST(CoinLedger, HistoryKeepsTheNewestEntries) {
  Map doc = apply_coin_change(nullptr, "Sam", {1, "notes", "n", "id0", "", 0});
  // Together with id0, this makes kMaxCoinHistory + 5 = 2005 entries. The oldest five (id0…id4)
  // are dropped, so id5…id2004 remain.
  for (size_t i = 1; i < kMaxCoinHistory + 5; ++i) {
    doc = apply_coin_change(&doc, "Sam", {1, "notes", "n", "id" + std::to_string(i), "", 0});
  }
  Array history = array_field(doc, "coinHistory");
  ASSERT_EQ(history.size(), kMaxCoinHistory);
  EXPECT_EQ(text_field(*history.front().map(), "id"), "id5");
  EXPECT_EQ(text_field(*history.back().map(), "id"), "id" + std::to_string(kMaxCoinHistory + 4));
  // Trimming affects only the history, so the balance counts all 2005 coins.
  EXPECT_EQ(int_field(doc, "balance"), static_cast<int64_t>(kMaxCoinHistory + 5));
}

TEST(CoinLedger, WritesMirrorTheProfileOnlyWhenItExists) {
  Map doc = apply_coin_change(nullptr, "Sam", {25, "startedSongs", "s", "x", "", 0});
  auto with_profile = coin_writes("u1", doc, true);
  ASSERT_EQ(with_profile.size(), 2u);
  EXPECT_EQ(with_profile[0].path, "uvoCoinBalances/u1");
  // The balance set carries exactly one transform, the server time for `updatedAt`.
  ASSERT_EQ(with_profile[0].transforms.size(), 1u);
  EXPECT_EQ(with_profile[0].transforms[0].field, backend::FieldPath{"updatedAt"});
  EXPECT_EQ(with_profile[1].path, "users/u1");
  EXPECT_EQ(with_profile[1].kind, Write::Kind::kUpdate);
  EXPECT_EQ(int_field(with_profile[1].fields, "uvoCoins"), 25);
  EXPECT_EQ(int_field(map_field(with_profile[1].fields, "uvoCoinBreakdown"), "startedSongs"), 25);
  // Without a profile, only the balance document is written.
  EXPECT_EQ(coin_writes("u1", doc, false).size(), 1u);
}

}  // namespace
}  // namespace uvo::functions
