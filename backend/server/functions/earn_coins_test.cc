// "earnCoins" and "unlockReward" racing on the real server, and "earnCoins" on its own: amounts,
// categories, ledger, profile mirror, duplicate awards, daily caps and refusals.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "test_world.h"

namespace uvo::functions::testing {
namespace {

namespace json = boost::json;

// Calls "earnCoins" as `who` and returns the raw answer, so callers can check a success or a
// refusal from the same value.
Answer earn(const Account& who, const std::string& event, const std::string& subject) {
  return world().client.call("earnCoins", json::object{{"event", event}, {"subject", subject}}, &who);
}

// Reads the caller's own balance document and returns an empty object when it does not exist, so
// refusals can be checked without a failed read.
json::object balance_of(const Account& who) {
  auto doc = world().client.get(who, "uvoCoinBalances/" + who.uid);
  return doc ? *doc : json::object{};
}

// Adds up `amountChange` over every ledger entry, giving 0 when there is no `coinHistory`; tests
// compare it with `balance` to show the ledger and the balance agree.
int64_t history_sum(const json::object& balance) {
  int64_t sum = 0;
  if (const auto* h = balance.if_contains("coinHistory")) {
    for (const auto& e : h->as_array()) sum += int_of(e.as_object(), "amountChange");
  }
  return sum;
}

// Awards are made one after another, so each answer's `newBalance` must equal the running total:
// 10, 35, 135, 145, 195, then 197.
TEST(EarnCoins, EachEventCreditsItsAmountCategoryLedgerAndProfile) {
  World& w = world();
  Account s = w.client.student("Coin Earner");
  struct Case {
    const char* event;
    const char* subject;
    int64_t amount;
    const char* category;
    const char* description;
  };
  // The table order is also the expected ledger order, since `history[i]` is checked against
  // `cases[i]`.
  const Case cases[] = {
      {"addSong", "Yesterday", 10, "addedSongs", "Added a new song: \"Yesterday\""},
      {"startSong", "Yesterday", 25, "startedSongs", "Started learning a song: \"Yesterday\""},
      {"masterSong", "Yesterday", 100, "masteredSongs", "Mastered a song: \"Yesterday\""},
      {"addNote", "Scales", 10, "notes", "Created a note: \"Scales\""},
      {"shareResource", "Metronome app", 50, "resources", "Shared a resource: \"Metronome app\""},
      {"lyricSearch", "Hey Jude", 2, "lyrics", "Used the AI Lyric Tool: \"Hey Jude\""},
  };
  int64_t expected = 0;
  for (const auto& c : cases) {
    Answer r = earn(s, c.event, c.subject);
    ASSERT_EQ(r.status, 200) << c.event << " " << json::serialize(r.json);
    expected += c.amount;
    EXPECT_EQ(int_of(r.json.at("result").as_object(), "coinsAwarded"), c.amount);
    EXPECT_EQ(int_of(r.json.at("result").as_object(), "newBalance"), expected);
  }
  json::object b = balance_of(s);
  EXPECT_EQ(int_of(b, "balance"), expected);
  EXPECT_EQ(b.at("ownerName").as_string(), "Coin Earner");
  EXPECT_TRUE(b.at("updatedAt").as_object().contains("$timestamp"));
  // Nothing was spent, so the unlocked rewards map stays empty while the balance grows.
  EXPECT_TRUE(b.at("unlockedRewards").as_object().empty());
  const auto& history = b.at("coinHistory").as_array();
  ASSERT_EQ(history.size(), std::size(cases));
  std::set<std::string> ids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& e = history[i].as_object();
    EXPECT_EQ(int_of(e, "amountChange"), cases[i].amount);
    EXPECT_EQ(e.at("description").as_string(), cases[i].description);
    EXPECT_TRUE(e.at("date").as_object().contains("$timestamp"));
    ids.insert(std::string(e.at("id").as_string()));
    // Each category appears in exactly one case, so its breakdown total equals that single award.
    EXPECT_EQ(int_of(b.at("breakdown").as_object(), cases[i].category), cases[i].amount) << cases[i].category;
  }
  // The set drops duplicates, so six members means six distinct ledger ids.
  EXPECT_EQ(ids.size(), std::size(cases)) << "ledger ids are unique";
  auto profile = w.client.get(s, "users/" + s.uid);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(int_of(*profile, "uvoCoins"), expected);
  // The profile keeps a copy of the breakdown, and it must match the balance document field for
  // field.
  EXPECT_EQ(profile->at("uvoCoinBreakdown"), b.at("breakdown"));
}

// The second "masterSong" differs only in case and surrounding spaces and is still refused.
// "addSong" pays twice, so only some events are limited to one award per song. Paid steps: 100 +
// 100 + 25 + 10 + 10 = 245.
TEST(EarnCoins, SongAwardsPayOncePerSong) {
  World& w = world();
  Account s = w.client.student("Repeat Master");
  struct Step {
    const char* event;
    const char* subject;
    // An empty string is what `error_status` is expected to give for a paid call.
    const char* status;  // "" = paid
  };
  const Step steps[] = {
      {"masterSong", "Clair de Lune", ""},
      {"masterSong", "  clair DE lune ", "ALREADY_EXISTS"},
      {"masterSong", "Gymnopédie No. 1", ""},
      {"startSong", "Clair de Lune", ""},
      {"startSong", "Clair de Lune", "ALREADY_EXISTS"},
      {"addSong", "Clair de Lune", ""},
      {"addSong", "Clair de Lune", ""},
  };
  int64_t expected = 0;
  for (const auto& step : steps) {
    Answer r = earn(s, step.event, step.subject);
    EXPECT_EQ(error_status(r), step.status) << step.event << " " << step.subject;
    // The amount is chosen by event name: 100 for "masterSong", 25 for "startSong", otherwise 10.
    if (r.status == 200)
      expected += step.event == std::string("masterSong") ? 100 : step.event == std::string("startSong") ? 25 : 10;
    else
      EXPECT_EQ(error_message(r).rfind("You have already earned these coins for", 0), 0u);
  }
  json::object b = balance_of(s);
  EXPECT_EQ(int_of(b, "balance"), expected);
  EXPECT_EQ(history_sum(b), expected);
  // Five of the seven steps paid; refused steps add no ledger entry.
  EXPECT_EQ(b.at("coinHistory").as_array().size(), 5u);
}

// Ten "shareResource" awards at 50 each make 500, and the eleventh is refused with HTTP 429. The
// cap applies to one event only, so a following "addNote" still pays 10, for 510 in all.
TEST(EarnCoins, DailyCapStopsSpamming) {
  World& w = world();
  Account s = w.client.student("Resource Spammer");
  for (int i = 0; i < 10; ++i) ASSERT_EQ(earn(s, "shareResource", "Link " + std::to_string(i)).status, 200) << i;
  Answer over = earn(s, "shareResource", "Link 10");
  EXPECT_EQ(over.status, 429);
  EXPECT_EQ(error_status(over), "RESOURCE_EXHAUSTED");
  EXPECT_EQ(error_message(over),
            "You have reached today's limit of coin awards for this activity. Keep it up and earn more tomorrow!");
  EXPECT_EQ(earn(s, "addNote", "Other events still pay").status, 200);
  json::object b = balance_of(s);
  EXPECT_EQ(int_of(b, "balance"), 510);
  EXPECT_EQ(int_of(b.at("breakdown").as_object(), "resources"), 500);
}

// Each malformed request is refused as an invalid argument. Note the difference between cases: an
// empty event name is reported as unknown, while a missing "event" key asks for the event to be
// named.
TEST(EarnCoins, RefusalsWriteNothing) {
  World& w = world();
  Account s = w.client.student("Bad Caller");
  struct Case {
    json::object data;
    const char* message;
  };
  const Case cases[] = {
      {{{"event", "shareUvoStudio"}, {"subject", "x"}}, "Unknown coin event \"shareUvoStudio\"."},
      {{{"event", ""}, {"subject", "x"}}, "Unknown coin event \"\"."},
      {{{"subject", "x"}}, "Please name the coin event."},
      {{{"event", 7}, {"subject", "x"}}, "\"event\" must be a string."},
      {{{"event", "addSong"}, {"subject", json::array{"x"}}}, "\"subject\" must be a string."},
      {{{"event", "masterSong"}, {"subject", "   "}}, "Please name the song this award is for."},
  };
  for (const auto& c : cases) {
    Answer r = w.client.call("earnCoins", c.data, &s);
    EXPECT_EQ(error_status(r), "INVALID_ARGUMENT") << json::serialize(c.data);
    EXPECT_EQ(error_message(r), c.message);
  }
  // No refusal may create the balance document or mirror coins onto the profile.
  EXPECT_FALSE(w.client.get(s, "uvoCoinBalances/" + s.uid).has_value());
  // The optional is dereferenced, so this relies on the student's profile already existing.
  EXPECT_FALSE(w.client.get(s, "users/" + s.uid)->contains("uvoCoins"));
}

// The student earns three awards. Only "masterSong" and "startSong" leave award keys (two in all),
// while "addNote" leaves none. The other account earning the same song gets its own key, so
// deleting one account must leave the other's bookkeeping alone.
TEST(EarnCoins, DeletingTheAccountRemovesItsCoinBookkeeping) {
  // On the server whose clients may read anything, so the server-only bookkeeping can be seen.
  SeedWorld& w = seed_world();
  Account s = w.client.student("Leaving Student");
  Account reader = w.client.student("Observer");
  for (auto [event, subject] :
       {std::pair{"masterSong", "Song A"}, std::pair{"startSong", "Song B"}, std::pair{"addNote", "N"}}) {
    ASSERT_EQ(w.client.call("earnCoins", json::object{{"event", event}, {"subject", subject}}, &s).status, 200);
  }
  // The same subject as the student's "masterSong" still pays here, so the once-per-song rule is
  // kept per account.
  ASSERT_EQ(w.client.call("earnCoins", json::object{{"event", "masterSong"}, {"subject", "Song A"}}, &reader).status,
            200);
  EXPECT_EQ(w.client.where(reader, "coinAwardKeys", "uid", json::value(s.uid)).size(), 2u);
  EXPECT_TRUE(w.client.get(reader, "coinAwardCounters/" + s.uid).has_value());

  // Deleting the account must remove both its award keys and its daily counter document.
  ASSERT_EQ(w.client.post("/v1/auth/delete", json::object{}, &s).status, 200);
  EXPECT_TRUE(w.client.where(reader, "coinAwardKeys", "uid", json::value(s.uid)).empty());
  EXPECT_FALSE(w.client.get(reader, "coinAwardCounters/" + s.uid).has_value());
  EXPECT_EQ(w.client.where(reader, "coinAwardKeys", "uid", json::value(reader.uid)).size(), 1u) << "others keep theirs";
  EXPECT_TRUE(w.client.get(reader, "coinAwardCounters/" + reader.uid).has_value());
}

// From a balance of 100, two awards (+10 each) race an unlock that costs 100. In either order the
// result is 100 + 20 − 100 = 20, with four ledger entries. Three rounds give the race more chances
// to interleave.
TEST(CoinRace, EarningsAndUnlocksApplyToTheCurrentBalance) {
  World& w = world();
  for (int round = 0; round < 3; ++round) {
    Account s = w.client.student("Racer " + std::to_string(round));
    ASSERT_EQ(earn(s, "masterSong", "Warm-up").status, 200);  // balance 100
    // Two awards and one unlock of the whole balance at once: all three apply.
    auto e1 = std::async(std::launch::async, [&] { return earn(s, "addSong", "Race A"); });
    auto e2 = std::async(std::launch::async, [&] { return earn(s, "addNote", "Race B"); });
    auto u = std::async(std::launch::async, [&] {
      return w.client.call("unlockReward", json::object{{"rewardId", "celebrate"}, {"prompt", ""}}, &s);
    });
    EXPECT_EQ(e1.get().status, 200);
    EXPECT_EQ(e2.get().status, 200);
    EXPECT_EQ(u.get().status, 200);
    json::object b = balance_of(s);
    EXPECT_EQ(int_of(b, "balance"), 20);
    EXPECT_EQ(history_sum(b), 20);
    EXPECT_EQ(b.at("coinHistory").as_array().size(), 4u);
    // Spending lowers `balance` but not the lifetime category totals in `breakdown`.
    EXPECT_EQ(int_of(b.at("breakdown").as_object(), "masteredSongs"), 100) << "spending keeps the lifetime total";
    EXPECT_EQ(int_of(*w.client.get(s, "users/" + s.uid), "uvoCoins"), 20);
  }
}

// Sixteen concurrent "addNote" awards, each with its own subject, must all apply. Each answer must
// report a different balance, from 10 up to 160, and the final balance and ledger must match 16 ×
// 10.
TEST(CoinRace, ManyAwardsAtOnceForOneAccountAllApply) {
  World& w = world();
  Account s = w.client.student("Busy Earner");
  constexpr int kCalls = 16;
  std::vector<std::future<Answer>> calls;
  for (int i = 0; i < kCalls; ++i) {
    // `i` is captured by value because the loop variable changes before the thread reads it.
    calls.push_back(std::async(std::launch::async, [&, i] { return earn(s, "addNote", "Note " + std::to_string(i)); }));
  }
  std::set<int64_t> balances;
  for (auto& call : calls) {
    Answer r = call.get();
    ASSERT_EQ(r.status, 200) << json::serialize(r.json);
    balances.insert(int_of(r.json.at("result").as_object(), "newBalance"));
  }
  // Each answer tells the balance its own award produced: 10, 20, ... in some order.
  ASSERT_EQ(balances.size(), static_cast<size_t>(kCalls));
  EXPECT_EQ(*balances.begin(), 10);
  EXPECT_EQ(*balances.rbegin(), 10 * kCalls);
  json::object b = balance_of(s);
  EXPECT_EQ(int_of(b, "balance"), 10 * kCalls);
  EXPECT_EQ(history_sum(b), 10 * kCalls);
  EXPECT_EQ(b.at("coinHistory").as_array().size(), static_cast<size_t>(kCalls));
  EXPECT_EQ(int_of(*w.client.get(s, "users/" + s.uid), "uvoCoins"), 10 * kCalls);
}

// From 200 coins, four 100-coin unlocks race four 10-coin awards. Even with all 40 coins earned,
// 240 covers only two unlocks, so exactly two succeed and the rest must be refused as
// FAILED_PRECONDITION.
TEST(CoinRace, UnlocksNeverOverspend) {
  World& w = world();
  Account s = w.client.student("Overspender");
  ASSERT_EQ(earn(s, "masterSong", "Song 1").status, 200);
  ASSERT_EQ(earn(s, "masterSong", "Song 2").status, 200);  // balance 200
  std::vector<std::future<Answer>> calls;
  for (int i = 0; i < 4; ++i) {
    calls.push_back(std::async(std::launch::async, [&] {
      return w.client.call("unlockReward", json::object{{"rewardId", "celebrate"}, {"prompt", ""}}, &s);
    }));
    calls.push_back(
        std::async(std::launch::async, [&, i] { return earn(s, "addSong", "Song " + std::to_string(10 + i)); }));
  }
  int unlocked = 0, earned = 0;
  // Even indices are unlocks and odd ones are awards, matching the order in which the futures were
  // pushed.
  for (size_t i = 0; i < calls.size(); ++i) {
    Answer r = calls[i].get();
    if (i % 2 == 0) {
      if (r.status == 200)
        ++unlocked;
      else
        EXPECT_EQ(error_status(r), "FAILED_PRECONDITION") << json::serialize(r.json);
    } else {
      EXPECT_EQ(r.status, 200) << json::serialize(r.json);
      earned += r.status == 200 ? 10 : 0;
    }
  }
  EXPECT_GE(unlocked, 2);
  json::object b = balance_of(s);
  // With all four awards paid and two unlocks: 200 + 40 − 200 = 40.
  const int64_t expected = 200 + earned - 100 * unlocked;
  EXPECT_GE(expected, 0);
  EXPECT_EQ(int_of(b, "balance"), expected);
  EXPECT_EQ(history_sum(b), expected);
  // Two "masterSong" entries, four "addSong" entries and one per unlock, for example 2 + 4 + 2 =
  // 8.
  EXPECT_EQ(b.at("coinHistory").as_array().size(), static_cast<size_t>(2 + 4 + unlocked));
  EXPECT_EQ(int_of(*w.client.get(s, "users/" + s.uid), "uvoCoins"), expected);
}

}  // namespace
}  // namespace uvo::functions::testing
