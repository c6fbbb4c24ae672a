// "unlockReward": spends the caller's coins on a reward of the store in one transaction; a reward
// that generates something answers what it made and keeps it under `generatedRewards.<id>` of the
// balance document, so the student can see it again later.
#include "coin_catalogue.h"
#include "coin_ledger.h"
#include "doc_values.h"
#include "request_args.h"
#include "reward_generators.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

using backend::Code;
using backend::error;

namespace {

// The limit is in bytes (std::string::size) and is checked after trimming; the refusal message
// phrases it as 1,000 characters.
constexpr size_t kMaxRewardPrompt = 1000;

// Puts a comma every three digits from the right, so 50000 gives "50,000" and 1234567 gives
// "1,234,567". It builds from the last digit and skips the comma before '-', so -100 stays "-100"
// and does not become "-,100".
std::string grouped(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0 && *it != '-') out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++count;
  }
  return out;
}

}  // namespace

// Checks the arguments and finds the reward before any database access. It then prepares any
// generated content and spends the coins in one transaction; only a commit lets that content be
// returned.
Result<boost::json::value> ServerFunctions::unlock_reward(const Caller& caller, const boost::json::object& request) {
  auto reward_id = required_string(request, "rewardId", "Please choose a reward.");
  if (!reward_id.ok()) return reward_id.status();
  auto prompt_in = optional_string(request, "prompt");
  if (!prompt_in.ok()) return prompt_in.status();
  // Because the prompt type is checked first, a non-string prompt is reported before an unknown
  // reward id.
  const Reward* reward = find_reward(*reward_id);
  if (!reward) return error(Code::kNotFound, "There is no reward \"" + *reward_id + "\" in the Uvo Store.");
  // An absent prompt counts as empty, and trimming makes an all-space prompt empty. Rewards that
  // do not generate ignore the prompt.
  const std::string prompt = trim(prompt_in->value_or(""));
  const std::string title(reward->title);

  // What a "generate" reward makes is prepared first; it is handed out only if the purchase commits.
  boost::json::value generated = nullptr;
  Map kept;  // the same, as stored
  if (reward->action == RewardAction::kGenerate) {
    if (prompt.empty())
      return error(Code::kInvalidArgument, "Please describe what you would like for \"" + title + "\".");
    if (prompt.size() > kMaxRewardPrompt) {
      return error(Code::kInvalidArgument, "Your prompt is too long: please keep it under 1,000 characters.");
    }
    // Every kGenerate reward other than "aiPoem" takes the avatar branch.
    if (reward->id == "aiPoem") {
      // These reads happen outside the transaction. A failed or missing profile gives an empty
      // name and a failed song query gives no songs; neither stops the purchase. At most 200 songs
      // feed the poem.
      auto profile = db_.get("users/" + caller.uid);
      std::string name = profile.ok() && profile.value() ? text_field(profile.value()->fields, "displayName") : "";
      backend::Query q;
      q.collection = "users/" + caller.uid + "/songs";
      q.limit = 200;
      std::vector<PoemSong> songs;
      if (auto found = db_.run_query(q); found.ok()) {
        for (const auto& d : *found) {
          songs.push_back(
              {text_field(d.fields, "title"), text_field(d.fields, "artist"), text_field(d.fields, "status")});
        }
      }
      std::string poem = write_poem(name, songs, prompt);
      generated = boost::json::object{{"type", "poem"}, {"poem", poem}};
      kept = Map{{"type", std::string("poem")}, {"poem", poem}};
    } else {
      std::string svg = avatar_svg(prompt);
      generated = boost::json::object{{"type", "avatar"}, {"mimeType", "image/svg+xml"}, {"svg", svg}};
      kept = Map{{"type", std::string("avatar")}, {"mimeType", std::string("image/svg+xml")}, {"svg", svg}};
    }
    // The trimmed prompt is stored with what it produced.
    kept["prompt"] = prompt;
  }

  // The time and the entry id are fixed once, outside the body, so every retry writes the same
  // history entry id and timestamps.
  const int64_t now = now_us_();
  const std::string entry_id = db_.auto_id();
  // The body is rerun, up to 25 attempts, while a document it read has changed. Each attempt
  // re-reads the balance, so concurrent unlocks see each other's spending.
  auto committed = db_.run_transaction(
      [&](backend::TransactionReader& tx) -> Result<std::vector<Write>> {
        auto balance = tx.get("uvoCoinBalances/" + caller.uid);
        if (!balance.ok()) return balance.status();
        const Map* current = balance.value() ? &balance.value()->fields : nullptr;
        // This test precedes the balance check, so a one-time reward bought earlier gives
        // ALREADY_EXISTS even when the balance is now too low. Only one-time rewards set
        // change.unlock_reward.
        if (!reward->repeatable && current &&
            bool_field(map_field(*current, "unlockedRewards"), std::string(reward->id))) {
          return error(Code::kAlreadyExists, "You have already unlocked \"" + title + "\".");
        }
        const int64_t have = stored_balance(current);
        // With cost 100 and have 50 the message ends "costs 100 coins and your balance is 50.".
        if (have < reward->cost) {
          return error(Code::kFailedPrecondition, "Not enough Uvo Coins: \"" + title + "\" costs " +
                                                      grouped(reward->cost) + " coins and your balance is " +
                                                      grouped(have) + ".");
        }
        auto profile = tx.get("users/" + caller.uid);
        if (!profile.ok()) return profile.status();
        // The owner name comes from the profile's displayName and falls back to the account e-mail
        // when the profile or that name is missing.
        std::string owner = profile.value() ? text_field(profile.value()->fields, "displayName") : std::string();
        if (owner.empty()) owner = caller.email;

        CoinChange change;
        change.amount = -reward->cost;
        change.description = "Unlocked reward: " + title;
        change.entry_id = entry_id;
        change.now_us = now;
        if (!reward->repeatable) change.unlock_reward = std::string(reward->id);
        Map fields = apply_coin_change(current, owner, change);
        // Only this reward's key in the existing generatedRewards map is replaced. kept is
        // captured by reference, so a retry overwrites the same key with the same time.
        if (!kept.empty()) {
          kept["createdAt"] = timestamp_of_us(now);
          Map made = map_field(fields, "generatedRewards");
          made[std::string(reward->id)] = kept;
          fields["generatedRewards"] = std::move(made);
        }
        return coin_writes(caller.uid, std::move(fields), profile.value().has_value());
      },
      25);
  // On failure the prepared poem or avatar is dropped and nothing has been written.
  if (!committed.ok()) return committed.status();
  boost::json::object answer{{"success", true}, {"rewardId", *reward_id}};
  // For rewards that generate nothing this is null.
  answer["data"] = std::move(generated);
  return boost::json::value(std::move(answer));
}

}  // namespace uvo::functions
