// "unlockReward" on the real server: repeatable and one-time rewards, generated rewards and refusals.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test_world.h"

namespace uvo::functions::testing {
namespace {

namespace json = boost::json;

// Sends prompt "" by default; a non-string prompt can be passed to exercise the type check.
Answer unlock(const Client& client, const Account& who, const std::string& id, const json::value& prompt = "") {
  return client.call("unlockReward", json::object{{"rewardId", id}, {"prompt", prompt}}, &who);
}

// The breakdown check below shows that the 12 masterSong events total 1,200 coins, or 100 each.
TEST(UnlockReward, RepeatableAndOneTimeRewards) {
  World& w = world();
  Account s = w.client.student("Big Spender");
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(
        w.client.call("earnCoins", json::object{{"event", "masterSong"}, {"subject", "Song " + std::to_string(i)}}, &s)
            .status,
        200);
  }
  struct Step {
    const char* reward;
    const char* status;  // "" = unlocked
    int64_t balance_after;
  };
  // Trace from 1200: celebrate costs 100, giving 1100 and then 1000. dailyQuoteWidget costs 1000,
  // giving 0. The second widget unlock is ALREADY_EXISTS, not a balance refusal, because the
  // repeat check runs first. The last celebrate fails on a balance of 0.
  const Step steps[] = {
      {"celebrate", "", 1100},
      {"celebrate", "", 1000},
      {"dailyQuoteWidget", "", 0},
      {"dailyQuoteWidget", "ALREADY_EXISTS", 0},
      {"celebrate", "FAILED_PRECONDITION", 0},
  };
  for (const auto& step : steps) {
    Answer r = unlock(w.client, s, step.reward);
    EXPECT_EQ(error_status(r), step.status) << step.reward;
    // Neither reward generates anything, so a success carries data: null.
    if (r.status == 200) {
      EXPECT_TRUE(r.json.at("result").at("success").as_bool());
      EXPECT_TRUE(r.json.at("result").at("data").is_null());
    }
    // The balance is read back after every step, so a refused step must leave it unchanged.
    auto b = w.client.get(s, "uvoCoinBalances/" + s.uid);
    EXPECT_EQ(int_of(*b, "balance"), step.balance_after) << step.reward;
  }
  EXPECT_EQ(error_message(unlock(w.client, s, "dailyQuoteWidget")),
            "You have already unlocked \"Daily Quote Widget\".");
  EXPECT_EQ(error_message(unlock(w.client, s, "celebrate")),
            "Not enough Uvo Coins: \"Instant Celebration\" costs 100 coins and your balance is 0.");
  // Only dailyQuoteWidget is one-time, so unlockedRewards holds exactly one entry.
  auto b = *w.client.get(s, "uvoCoinBalances/" + s.uid);
  const auto& unlocked = b.at("unlockedRewards").as_object();
  EXPECT_EQ(unlocked.size(), 1u) << "the repeatable reward is never marked";
  EXPECT_TRUE(unlocked.at("dailyQuoteWidget").as_bool());
  // The 15 entries are 12 earnings plus 3 successful unlocks, in order: index 12 is the first
  // celebrate and index 14 is the widget.
  const auto& history = b.at("coinHistory").as_array();
  ASSERT_EQ(history.size(), 15u);
  EXPECT_EQ(int_of(history[12].as_object(), "amountChange"), -100);
  EXPECT_EQ(history[12].at("description").as_string(), "Unlocked reward: Instant Celebration");
  EXPECT_EQ(int_of(history[14].as_object(), "amountChange"), -1000);
  // The breakdown counts earnings and does not drop when coins are spent.
  EXPECT_EQ(int_of(b.at("breakdown").as_object(), "masteredSongs"), 1200) << "spending keeps the lifetime total";
  // After spending, the profile's uvoCoins mirrors the balance of 0.
  EXPECT_EQ(int_of(*w.client.get(s, "users/" + s.uid), "uvoCoins"), 0);
}

// The account holds 100 coins from one masterSong event, and every request below must be refused.
TEST(UnlockReward, RefusalsTakeNoCoins) {
  World& w = world();
  Account s = w.client.student("Careful Student");
  ASSERT_EQ(w.client.call("earnCoins", json::object{{"event", "masterSong"}, {"subject", "Only Song"}}, &s).status,
            200);
  auto before = *w.client.get(s, "uvoCoinBalances/" + s.uid);
  struct Case {
    json::object data;
    const char* status;
    const char* message;
  };
  // The cases follow the server's order of checks: rewardId presence and type, then prompt type,
  // then the reward lookup, then an empty prompt for generate rewards, then the balance. The cost
  // messages show the comma grouping, as in 5,000 and 50,000.
  const Case cases[] = {
      {{{"rewardId", "goldenGuitar"}, {"prompt", ""}},
       "NOT_FOUND",
       "There is no reward \"goldenGuitar\" in the Uvo Store."},
      {{{"rewardId", "discordInvite"}, {"prompt", ""}},
       "FAILED_PRECONDITION",
       "Not enough Uvo Coins: \"Uvo Legends Discord Invite\" costs 5,000 coins and your balance is 100."},
      {{{"rewardId", "freeLesson"}},
       "FAILED_PRECONDITION",
       "Not enough Uvo Coins: \"A 'Free' Lesson\" costs 50,000 coins and your balance is 100."},
      {{{"rewardId", "aiPoem"}, {"prompt", "  "}},
       "INVALID_ARGUMENT",
       "Please describe what you would like for \"Your Personal AI Poem\"."},
      {{{"rewardId", 3}, {"prompt", ""}}, "INVALID_ARGUMENT", "\"rewardId\" must be a string."},
      {{{"rewardId", "celebrate"}, {"prompt", false}}, "INVALID_ARGUMENT", "\"prompt\" must be a string."},
      {{{"prompt", "x"}}, "INVALID_ARGUMENT", "Please choose a reward."},
  };
  for (const auto& c : cases) {
    Answer r = w.client.call("unlockReward", c.data, &s);
    EXPECT_EQ(error_status(r), c.status) << json::serialize(c.data);
    EXPECT_EQ(error_message(r), c.message) << json::serialize(c.data);
  }
  // Equal objects mean no refusal wrote a history entry or changed the balance.
  EXPECT_EQ(*w.client.get(s, "uvoCoinBalances/" + s.uid), before);
}

// Runs on the seed server, whose clients may write a balance directly; 30,000 coins and two songs
// are set in one commit.
TEST(UnlockReward, GenerateRewardsAnswerWhatTheyMade) {
  SeedWorld& w = seed_world();
  Account s = w.client.student("Poet Student");
  w.client.commit(
      s, json::array{
             set_write("uvoCoinBalances/" + s.uid, json::object{{"balance", 30000},
                                                                {"breakdown", json::object{{"masteredSongs", 30000}}},
                                                                {"unlockedRewards", json::object{}},
                                                                {"coinHistory", json::array{}},
                                                                {"ownerName", "Poet Student"}}),
             set_write("users/" + s.uid + "/songs/s1",
                       json::object{{"title", "Autumn Leaves"}, {"artist", "Chet Baker"}, {"status", "Mastered"}}),
             set_write("users/" + s.uid + "/songs/s2",
                       json::object{{"title", "So What"}, {"artist", "Miles Davis"}, {"status", "Learning"}}),
         });
  // The poem must contain the display name, the prompt and every song as "title" by artist,
  // whatever the song's status.
  Answer poem = unlock(w.client, s, "aiPoem", "my love of jazz");
  ASSERT_EQ(poem.status, 200) << json::serialize(poem.json);
  const auto& pd = poem.json.at("result").at("data").as_object();
  EXPECT_EQ(pd.at("type").as_string(), "poem");
  std::string text(pd.at("poem").as_string());
  for (const char* part :
       {"Poet Student", "my love of jazz", "\"Autumn Leaves\" by Chet Baker", "\"So What\" by Miles Davis"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  Answer avatar = unlock(w.client, s, "aiAvatar", "a cat playing a keytar <3");
  ASSERT_EQ(avatar.status, 200) << json::serialize(avatar.json);
  const auto& ad = avatar.json.at("result").at("data").as_object();
  EXPECT_EQ(ad.at("mimeType").as_string(), "image/svg+xml");
  std::string svg(ad.at("svg").as_string());
  // The SVG must start with "<svg" and carry the prompt in its title, with "<" escaped as "&lt;".
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("<title>a cat playing a keytar &lt;3</title>"), std::string::npos);

  auto b = *w.client.get(s, "uvoCoinBalances/" + s.uid);
  // A balance of 0 shows the two rewards cost 30,000 together.
  EXPECT_EQ(int_of(b, "balance"), 0);
  EXPECT_TRUE(b.at("unlockedRewards").at("aiPoem").as_bool());
  EXPECT_TRUE(b.at("unlockedRewards").at("aiAvatar").as_bool());
  // Still ALREADY_EXISTS at a balance of 0, because the repeat check precedes the balance check.
  EXPECT_EQ(error_status(unlock(w.client, s, "aiPoem", "again")), "ALREADY_EXISTS");

  // What was made stays with the balance, to be shown again later.
  const auto& kept = b.at("generatedRewards").as_object();
  // The stored copy must equal what the answer returned and keep the prompt.
  EXPECT_EQ(kept.at("aiPoem").at("poem").as_string(), pd.at("poem").as_string());
  EXPECT_EQ(kept.at("aiPoem").at("prompt").as_string(), "my love of jazz");
  EXPECT_EQ(kept.at("aiAvatar").at("svg").as_string(), ad.at("svg").as_string());
  EXPECT_EQ(kept.at("aiAvatar").at("mimeType").as_string(), "image/svg+xml");
}

// A balance of 150 pays for one celebration at 100; the 50 left over cannot pay for a second.
TEST(UnlockReward, WindowsUnlockingAtOnceNeverOverspend) {
  SeedWorld& w = seed_world();
  // A balance that pays for one celebration (100) and not two; eight windows press "Activate" together.
  Account s = w.client.student("Quick Fingers");
  w.client.commit(
      s, json::array{set_write("uvoCoinBalances/" + s.uid, json::object{{"balance", 150},
                                                                        {"breakdown", json::object{{"notes", 150}}},
                                                                        {"unlockedRewards", json::object{}},
                                                                        {"coinHistory", json::array{}},
                                                                        {"ownerName", "Quick Fingers"}})});
  constexpr int kWindows = 8;
  std::vector<std::string> statuses(kWindows);
  std::vector<std::thread> windows;
  // Each thread writes only statuses[i], and join finishes every write before the statuses are
  // read.
  for (int i = 0; i < kWindows; ++i) {
    windows.emplace_back([&, i] { statuses[i] = error_status(unlock(w.client, s, "celebrate")); });
  }
  for (auto& t : windows) t.join();
  int unlocked = 0, refused = 0;
  // Statuses other than "" or FAILED_PRECONDITION count toward neither total, so the two checks
  // below also rule out any other error.
  for (const auto& st : statuses) {
    if (st.empty())
      ++unlocked;
    else if (st == "FAILED_PRECONDITION")
      ++refused;
  }
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(refused, kWindows - 1);
  auto b = *w.client.get(s, "uvoCoinBalances/" + s.uid);
  // 150 minus 100 gives 50. Together with one history entry and the matching profile mirror, this
  // shows exactly one purchase was written.
  EXPECT_EQ(int_of(b, "balance"), 50);
  EXPECT_EQ(b.at("coinHistory").as_array().size(), 1u);
  EXPECT_EQ(int_of(*w.client.get(s, "users/" + s.uid), "uvoCoins"), 50);
}

}  // namespace
}  // namespace uvo::functions::testing
