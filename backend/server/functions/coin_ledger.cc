/*
 * Computes the new fields of a coin balance document from its current fields and one CoinChange,
 * then turns them into the writes a transaction commits. apply_coin_change works on a copy and
 * never touches storage. coin_writes pairs the whole-document set with an update that mirrors the
 * balance and breakdown onto the user's profile.
 */
#include "coin_ledger.h"

namespace uvo::functions {

// A missing document, or a balance field that is not a number, counts as 0.
int64_t stored_balance(const Map* balance_doc) { return balance_doc ? int_field(*balance_doc, "balance") : 0; }

Map apply_coin_change(const Map* current, const std::string& owner_name, const CoinChange& change) {
  Map fields;
  if (current) {
    fields = *current;
  } else {
    // A new document starts empty. An empty owner name falls back to "User".
    fields = Map{{"balance", int64_t{0}},
                 {"breakdown", Map{}},
                 {"unlockedRewards", Map{}},
                 {"coinHistory", Array{}},
                 {"ownerName", owner_name.empty() ? std::string("User") : owner_name}};
  }
  // The amount is signed, so spending lowers the balance through the same addition.
  fields["balance"] = int_field(fields, "balance") + change.amount;
  // Spending passes no category, so the breakdown holds only lifetime earnings.
  if (!change.category.empty()) {
    Map breakdown = map_field(fields, "breakdown");
    breakdown[change.category] = int_field(breakdown, change.category) + change.amount;
    fields["breakdown"] = std::move(breakdown);
  }
  if (!change.unlock_reward.empty()) {
    Map unlocked = map_field(fields, "unlockedRewards");
    unlocked[change.unlock_reward] = true;
    fields["unlockedRewards"] = std::move(unlocked);
  }
  Array history = array_field(fields, "coinHistory");
  history.push_back(Map{{"id", change.entry_id},
                        {"date", timestamp_of_us(change.now_us)},
                        {"description", change.description},
                        {"amountChange", change.amount}});
  // Only the newest kMaxCoinHistory entries are kept. For example, 2003 entries lose their first
  // 3.
  if (history.size() > kMaxCoinHistory) history.erase(history.begin(), history.end() - kMaxCoinHistory);
  fields["coinHistory"] = std::move(history);
  // Both maps must exist even when a stored document lacked them, because coin_writes and readers
  // expect them.
  if (fields.find("breakdown") == fields.end()) fields["breakdown"] = Map{};
  if (fields.find("unlockedRewards") == fields.end()) fields["unlockedRewards"] = Map{};
  return fields;
}

std::vector<Write> coin_writes(const std::string& uid, Map balance_fields, bool profile_exists) {
  std::vector<Write> writes;
  // The mirror is read before balance_fields is moved into the set below.
  Map mirror{{"uvoCoins", int_field(balance_fields, "balance")},
             {"uvoCoinBreakdown", map_field(balance_fields, "breakdown")}};
  // `updatedAt` becomes a server-timestamp transform, so it holds the commit time rather than a
  // local clock.
  writes.push_back(set_document("uvoCoinBalances/" + uid, std::move(balance_fields), {"updatedAt"}));
  // update_fields requires the document to exist, so the mirror is only added when the profile was
  // found.
  if (profile_exists) writes.push_back(update_fields("users/" + uid, std::move(mirror)));
  return writes;
}

}  // namespace uvo::functions
