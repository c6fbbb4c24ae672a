#pragma once
// Changes to a coin balance document (uvoCoinBalances/{uid}) and its mirror on the profile.
#include <cstdint>
#include <string>
#include <vector>

#include "doc_values.h"

namespace uvo::functions {

// Most ledger entries kept in `coinHistory` (the oldest are dropped beyond it, so the document
// stays far below the database's size limit).
inline constexpr size_t kMaxCoinHistory = 2000;

// One change of a balance.
struct CoinChange {
  int64_t amount = 0;         // positive when earned, negative when spent
  std::string category;       // `breakdown` key credited (earning only)
  std::string description;    // ledger text
  std::string entry_id;       // ledger entry id
  std::string unlock_reward;  // reward id to mark in `unlockedRewards` ("" = none)
  int64_t now_us = 0;         // ledger entry date
};

// The balance stored in a balance document (0 when there is none).
int64_t stored_balance(const Map* balance_doc);
// The fields of the balance document after `change`, starting from `current` (nullptr when missing:
// the empty document owned by `owner_name`). `updatedAt` is left to the commit's server time.
Map apply_coin_change(const Map* current, const std::string& owner_name, const CoinChange& change);
// The writes for a changed balance: the document itself and, when the profile exists, its
// `uvoCoins` and `uvoCoinBreakdown` mirror.
std::vector<Write> coin_writes(const std::string& uid, Map balance_fields, bool profile_exists);

}  // namespace uvo::functions
