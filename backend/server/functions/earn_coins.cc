// "earnCoins": credits the caller's coin balance for one coin event, with its mirror on the profile,
// refusing a second award for the same song and more awards per day than the event's cap.
#include <openssl/sha.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "coin_catalogue.h"
#include "coin_ledger.h"
#include "doc_values.h"
#include "request_args.h"
#include "subject_key.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

using backend::Code;
using backend::error;

namespace {

// Subjects are cut to 300 bytes before they are keyed and stored, so two subjects that differ only
// after byte 300 share one award key.
constexpr size_t kMaxSubject = 300;

// The document id recording that `uid` was paid for `event` on `subject` (case, blanks, invisible
// characters and compatibility look-alikes ignored).
std::string award_key(const std::string& uid, std::string_view event, const std::string& subject) {
  // The newline separators keep the parts apart, so the uid/event pairs "a"+"bc" and "ab"+"c" hash
  // differently. SHA-256 gives 32 bytes, which become 64 lowercase hex characters.
  std::string material = uid + "\n" + std::string(event) + "\n" + subject_key(subject);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), digest);
  std::string hex;
  char buf[3];
  for (unsigned char b : digest) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

// One validated "earnCoins" call: the transaction's body and what it found.
struct EarnCoins {
  // Points into the static catalogue, so it stays valid after the plan is moved.
  const CoinEvent* event = nullptr;
  std::function<Result<std::vector<Write>>(backend::TransactionReader&)> body;
  // The pointer is shared so that the body, even when copied and run on another thread, writes the
  // value answer() reads afterwards. Each attempt overwrites it, so the attempt that commits
  // leaves its balance.
  std::shared_ptr<int64_t> new_balance = std::make_shared<int64_t>(0);

  // Call only after the transaction commits; `event` must be set.
  boost::json::value answer() const {
    return boost::json::object{{"success", true}, {"coinsAwarded", event->amount}, {"newBalance", *new_balance}};
  }
};

// Checks the request and prepares the transaction crediting `caller`. The body holds copies of
// everything it needs, so it may run again later on another thread.
Result<EarnCoins> plan_earn_coins(const Caller& caller, const boost::json::object& request, int64_t now,
                                  std::string entry_id) {
  // Checks run in this order: event present, subject a string if given, event known, then a
  // subject present for once-per-song events.
  auto event_name = required_string(request, "event", "Please name the coin event.");
  if (!event_name.ok()) return event_name.status();
  auto subject_in = optional_string(request, "subject");
  if (!subject_in.ok()) return subject_in.status();
  const CoinEvent* event = find_coin_event(*event_name);
  if (!event) return error(Code::kInvalidArgument, "Unknown coin event \"" + *event_name + "\".");
  // After trimming, an empty subject is allowed only for events that are not once per subject.
  std::string subject = trim(subject_in->value_or(""));
  if (subject.size() > kMaxSubject) subject.resize(kMaxSubject);
  if (event->once_per_subject && subject.empty()) {
    return error(Code::kInvalidArgument, "Please name the song this award is for.");
  }

  EarnCoins plan;
  plan.event = event;
  // Everything is captured by value. The day, the award key and the entry id are computed once
  // outside the transaction, so every retry uses the same key, ledger id and day.
  plan.body = [event, subject, now, entry_id = std::move(entry_id), uid = caller.uid, email = caller.email,
               today = utc_day(now), key_path = "coinAwardKeys/" + award_key(caller.uid, event->name, subject),
               new_balance = plan.new_balance](backend::TransactionReader& tx) -> Result<std::vector<Write>> {
    const std::string balance_path = "uvoCoinBalances/" + uid;
    const std::string profile_path = "users/" + uid;
    const std::string counter_path = "coinAwardCounters/" + uid;
    // The key is read inside the transaction, so two concurrent awards for the same song cannot
    // both see it missing and commit.
    if (event->once_per_subject) {
      auto key = tx.get(key_path);
      if (!key.ok()) return key.status();
      if (key.value()) {
        return error(Code::kAlreadyExists, "You have already earned these coins for \"" + subject + "\".");
      }
    }
    auto counter = tx.get(counter_path);
    if (!counter.ok()) return counter.status();
    Map counts;
    // A counter stored for another day counts as empty, so every event's count starts again at
    // zero on a new UTC day.
    if (counter.value() && text_field(counter.value()->fields, "day") == today) {
      counts = map_field(counter.value()->fields, "counts");
    }
    const std::string event_key(event->name);
    // For example, "lyricSearch" has a cap of 50. The 51st call in one day sees a count of 50 and
    // is refused with kResourceExhausted.
    if (int_field(counts, event_key) >= event->daily_cap) {
      return error(
          Code::kResourceExhausted,
          "You have reached today's limit of coin awards for this activity. Keep it up and earn more tomorrow!");
    }
    counts[event_key] = int_field(counts, event_key) + 1;

    auto balance = tx.get(balance_path);
    if (!balance.ok()) return balance.status();
    auto profile = tx.get(profile_path);
    if (!profile.ok()) return profile.status();
    // The owner name only matters when the balance document is new. It falls back to the email
    // when the profile is missing or its display name is blank.
    std::string owner = profile.value() ? text_field(profile.value()->fields, "displayName") : std::string();
    if (owner.empty()) owner = email;

    CoinChange change;
    change.amount = event->amount;
    change.category = std::string(event->category);
    // For example: Started learning a song: "Hey".
    change.description = std::string(event->description) + (subject.empty() ? "" : ": \"" + subject + "\"");
    change.entry_id = entry_id;
    change.now_us = now;
    Map fields = apply_coin_change(balance.value() ? &balance.value()->fields : nullptr, owner, change);
    *new_balance = int_field(fields, "balance");

    // Balance, mirror, counter and key are written together in one commit.
    std::vector<Write> writes = coin_writes(uid, std::move(fields), profile.value().has_value());
    // The counter document is replaced as a whole, so it only ever holds today's counts.
    writes.push_back(set_document(counter_path, Map{{"day", today}, {"counts", std::move(counts)}}));
    if (event->once_per_subject) {
      // create_document is used here, with `awardedAt` set to the commit's server time.
      writes.push_back(
          create_document(key_path, Map{{"uid", uid}, {"event", event_key}, {"subject", subject}}, {"awardedAt"}));
    }
    return writes;
  };
  return plan;
}

// Attempts of one award before a busy account's call gives up.
constexpr int kEarnAttempts = 25;

}  // namespace

// Synchronous path: it plans with a fresh id and the current clock, runs the body for up to
// kEarnAttempts attempts, then answers with the committed balance.
Result<boost::json::value> ServerFunctions::earn_coins(const Caller& caller, const boost::json::object& request) {
  // The ledger id is drawn once per call, so retries reuse the same entry id.
  auto plan = plan_earn_coins(caller, request, now_us_(), db_.auto_id());
  if (!plan.ok()) return plan.status();
  auto committed = db_.run_transaction(plan->body, kEarnAttempts);
  if (!committed.ok()) return committed.status();
  return plan->answer();
}

void ServerFunctions::earn_coins_async(const Caller& caller, const boost::json::object& request, Defer defer,
                                       Done done) {
  auto plan = plan_earn_coins(caller, request, now_us_(), db_.auto_id());
  if (!plan.ok()) return done(plan.status());
  // The body is copied before the call because `plan` is moved into the completion lambda among
  // the same arguments. Their evaluation order is unspecified, so reading plan->body there could
  // see a moved-from plan.
  auto body = plan->body;
  db_.run_transaction_async(
      std::move(body), kEarnAttempts, std::move(defer),
      [plan = std::move(plan.value()), done = std::move(done)](Result<backend::CommitResult> committed) {
        if (!committed.ok()) return done(committed.status());
        done(plan.answer());
      });
}

}  // namespace uvo::functions
