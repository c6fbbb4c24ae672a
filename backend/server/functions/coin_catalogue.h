#pragma once
// The coin events that earn Uvo Coins and the rewards they are spent on.
#include <span>
#include <string_view>

namespace uvo::functions {

// One way to earn coins.
struct CoinEvent {
  std::string_view name;         // the `event` sent to "earnCoins"
  int amount;                    // coins credited
  std::string_view category;     // key of `breakdown` it counts towards
  int daily_cap;                 // most awards of this event per account and UTC day
  bool once_per_subject;         // pays only once per account and subject (a song)
  std::string_view description;  // ledger text; the subject follows in quotation marks
};

// What unlocking a reward does.
enum class RewardAction { kInstant, kUnlock, kContact, kGenerate };

// One reward of the store.
struct Reward {
  std::string_view id;
  std::string_view title;
  int cost;
  RewardAction action;
  bool repeatable;  // only "instant" rewards
};

// Every coin event.
std::span<const CoinEvent> coin_events();
// The coin event named `name`, or nullptr.
const CoinEvent* find_coin_event(std::string_view name);
// The reward catalogue in display order.
std::span<const Reward> rewards();
// The reward with id `id`, or nullptr.
const Reward* find_reward(std::string_view id);

}  // namespace uvo::functions
