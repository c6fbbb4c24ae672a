// The account store's contract, run against both engines: the SQLite file and PostgreSQL.
#include "uvo/auth/account_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "test_cluster.h"
#include "uvo/auth/crypto.h"
#include "uvo/auth/pg_account_store.h"

namespace uvo::auth {
namespace {

namespace fs = std::filesystem;

using postgres::testing::Engine;

// Parameterized fixture: each test body runs once per Engine, against a fresh, empty store built
// in SetUp and released in TearDown, so tests never see each other's accounts.
class AccountStoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  // For PostgreSQL a TestDatabase is created and the store is opened on its URL; for files a new
  // folder under the system temp directory holds accounts.db. A failed ASSERT here ends the test
  // before its body runs.
  void SetUp() override {
    if (GetParam() == Engine::kPostgres) {
      pg_ = std::make_unique<postgres::testing::TestDatabase>();
      ASSERT_TRUE(pg_->status().ok()) << pg_->status().message;
      auto opened = open_pg_account_store(pg_->url());
      ASSERT_TRUE(opened.ok()) << opened.status().message;
      store_ = std::move(opened.value());
    } else {
      // The random suffix gives each test its own folder and database file.
      dir_ = fs::temp_directory_path() / ("uvo-account-store-" + random_hex(6));
      auto opened = AccountStore::open(dir_ / "accounts.db");
      ASSERT_TRUE(opened.ok()) << opened.status().message;
      store_ = std::move(opened.value());
    }
  }
  // The store is reset before the folder is removed so it lets go of its file first; dir_ stays
  // empty on PostgreSQL, so nothing is deleted there.
  void TearDown() override {
    store_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Sets only the three fields the tests vary; every other field keeps Account's defaults, which
  // is what the bare-account checks rely on.
  static Account account(const std::string& uid, const std::string& email, int64_t created) {
    Account a;
    a.uid = uid;
    a.email = email;
    a.created_at = created;
    return a;
  }

  // pg_ is set only on PostgreSQL and dir_ only on files; store_ is the store every test talks to.
  std::unique_ptr<postgres::testing::TestDatabase> pg_;
  fs::path dir_;
  std::unique_ptr<AccountStore> store_;
};

// Writes one account with every field set and reads it back both by uid and by email, so each
// field is checked through both lookup paths.
TEST_P(AccountStoreTest, EveryFieldRoundTripsAndEmptyTextStaysEmpty) {
  Account a = account("u1", "ann@example.com", 100);
  a.email_verified = true;
  a.password_hash = "$argon2id$v=19$hash";
  a.display_name = "Ann \xC3\xA9l\xC3\xA8ve";
  a.photo_url = "https://example.com/p.png";
  a.disabled = true;
  a.last_sign_in_at = 1'800'000'123;
  a.valid_after = 1'800'000'000;
  ASSERT_TRUE(store_->create(a).ok());
  // u2 and u3 both have an empty email: the store must let any number of accounts share the empty
  // address without a uniqueness clash.
  ASSERT_TRUE(store_->create(account("u2", "", 101)).ok());
  ASSERT_TRUE(store_->create(account("u3", "", 102)).ok()) << "accounts without an address do not collide";

  for (const auto& got : {store_->by_uid("u1"), store_->by_email("ann@example.com")}) {
    ASSERT_TRUE(got);
    EXPECT_EQ(got->uid, "u1");
    EXPECT_EQ(got->email, a.email);
    EXPECT_TRUE(got->email_verified);
    EXPECT_EQ(got->password_hash, a.password_hash);
    EXPECT_EQ(got->display_name, a.display_name);
    EXPECT_EQ(got->photo_url, a.photo_url);
    EXPECT_TRUE(got->disabled);
    EXPECT_EQ(got->created_at, 100);
    EXPECT_EQ(got->last_sign_in_at, a.last_sign_in_at);
    EXPECT_EQ(got->valid_after, a.valid_after);
  }
  auto bare = store_->by_uid("u2");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->email, "");
  EXPECT_EQ(bare->password_hash, "");
  EXPECT_FALSE(bare->email_verified);
  // An unknown uid gives an empty result, not an error.
  EXPECT_FALSE(store_->by_uid("nobody"));
  // The empty address finds no account even though u2 and u3 have one.
  EXPECT_FALSE(store_->by_email(""));
}

// All three refusals must carry kInvalidArgument and the reason auth/email-already-in-use; a
// duplicate uid is reported with that same reason.
TEST_P(AccountStoreTest, TakenAddressIsRefusedOnCreateAndUpdate) {
  ASSERT_TRUE(store_->create(account("u1", "ann@example.com", 1)).ok());
  ASSERT_TRUE(store_->create(account("u2", "bo@example.com", 2)).ok());
  struct Case {
    const char* what;
    Account account;
    bool create;
  };
  const Case cases[] = {
      {"new account, taken address", account("u3", "ann@example.com", 3), true},
      {"existing uid", account("u1", "new@example.com", 3), true},
      {"update to a taken address", account("u2", "ann@example.com", 2), false},
  };
  for (const auto& c : cases) {
    backend::Status s = c.create ? store_->create(c.account) : store_->update(c.account);
    EXPECT_EQ(s.code, backend::Code::kInvalidArgument) << c.what;
    EXPECT_EQ(s.reason, "auth/email-already-in-use") << c.what;
  }
  // The refused update left u2's address as it was; a later update to a free address then releases
  // the old one for lookups.
  EXPECT_EQ(store_->by_uid("u2")->email, "bo@example.com");
  Account moved = account("u2", "bo2@example.com", 2);
  ASSERT_TRUE(store_->update(moved).ok());
  EXPECT_FALSE(store_->by_email("bo@example.com"));
  EXPECT_EQ(store_->by_email("bo2@example.com")->uid, "u2");
}

// Creation times 5, 5, 9 and 1 sort as c (1), then a and b tied at 5 and ordered by uid, then Z
// (9): time comes first, so Z is last even though upper case sorts before lower case.
TEST_P(AccountStoreTest, ListIsByCreationTimeThenUid) {
  ASSERT_TRUE(store_->create(account("b", "b@x.com", 5)).ok());
  ASSERT_TRUE(store_->create(account("a", "a@x.com", 5)).ok());
  ASSERT_TRUE(store_->create(account("Z", "z@x.com", 9)).ok());
  ASSERT_TRUE(store_->create(account("c", "c@x.com", 1)).ok());
  std::vector<std::string> uids;
  for (const auto& a : store_->list()) uids.push_back(a.uid);
  EXPECT_EQ(uids, (std::vector<std::string>{"c", "a", "b", "Z"}));
}

// Links are keyed by provider and subject together; linking an existing pair again moves it to the
// new uid, and linking to an unknown uid fails.
TEST_P(AccountStoreTest, IdentitiesLinkRelinkAndListByProvider) {
  ASSERT_TRUE(store_->create(account("u1", "a@x.com", 1)).ok());
  ASSERT_TRUE(store_->create(account("u2", "b@x.com", 2)).ok());
  ASSERT_TRUE(store_->link_identity("google.com", "sub-1", "u1").ok());
  ASSERT_TRUE(store_->link_identity("apple.com", "sub-9", "u1").ok());
  EXPECT_EQ(store_->by_identity("google.com", "sub-1")->uid, "u1");
  EXPECT_FALSE(store_->by_identity("apple.com", "sub-1"));
  // identities_of lists provider names in sorted order, not in the order they were linked.
  EXPECT_EQ(store_->identities_of("u1"), (std::vector<std::string>{"apple.com", "google.com"}));
  // Linking the same identity again moves it.
  ASSERT_TRUE(store_->link_identity("google.com", "sub-1", "u2").ok());
  EXPECT_EQ(store_->by_identity("google.com", "sub-1")->uid, "u2");
  EXPECT_EQ(store_->identities_of("u1"), (std::vector<std::string>{"apple.com"}));
  EXPECT_FALSE(store_->link_identity("google.com", "sub-2", "no-such-account").ok());
}

// The refresh record fields are, in order, uid, provider, auth_time and expires_at, as the checks
// below read them back.
TEST_P(AccountStoreTest, RefreshTokensAndResetCodes) {
  ASSERT_TRUE(store_->create(account("u1", "a@x.com", 1)).ok());
  ASSERT_TRUE(store_->put_refresh("d1", {"u1", "password", 10, 20}).ok());
  ASSERT_TRUE(store_->put_refresh("d2", {"u1", "google.com", 11, 21}).ok());
  // A digest already present is refused rather than overwritten, and a record for an unknown uid
  // is refused as well.
  EXPECT_FALSE(store_->put_refresh("d1", {"u1", "password", 10, 20}).ok()) << "a digest is stored once";
  EXPECT_FALSE(store_->put_refresh("d3", {"nobody", "password", 10, 20}).ok());
  auto r = store_->get_refresh("d2");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->uid, "u1");
  EXPECT_EQ(r->provider, "google.com");
  EXPECT_EQ(r->auth_time, 11);
  EXPECT_EQ(r->expires_at, 21);
  // drop_refresh removes one digest; drop_refresh_for removes every token of the account.
  store_->drop_refresh("d1");
  EXPECT_FALSE(store_->get_refresh("d1"));
  EXPECT_TRUE(store_->get_refresh("d2"));
  store_->drop_refresh_for("u1");
  EXPECT_FALSE(store_->get_refresh("d2"));

  // A reset record is uid and expires_at; peek_reset reads without consuming, while take_reset
  // returns the record and deletes it.
  ASSERT_TRUE(store_->put_reset("r1", {"u1", 99}).ok());
  EXPECT_EQ(store_->peek_reset("r1")->expires_at, 99);
  EXPECT_EQ(store_->peek_reset("r1")->uid, "u1") << "peeking leaves the code";
  auto taken = store_->take_reset("r1");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->uid, "u1");
  EXPECT_FALSE(store_->take_reset("r1")) << "a code is used once";
  EXPECT_FALSE(store_->peek_reset("r1"));
}

// Removing an account must also remove its identity links, refresh tokens and reset codes, and
// free its address for a new account.
TEST_P(AccountStoreTest, RemovingAnAccountRemovesWhatHangsOnIt) {
  ASSERT_TRUE(store_->create(account("u1", "a@x.com", 1)).ok());
  ASSERT_TRUE(store_->link_identity("google.com", "s", "u1").ok());
  ASSERT_TRUE(store_->put_refresh("d", {"u1", "password", 1, 2}).ok());
  ASSERT_TRUE(store_->put_reset("r", {"u1", 2}).ok());
  ASSERT_TRUE(store_->remove("u1").ok());
  EXPECT_FALSE(store_->by_uid("u1"));
  EXPECT_FALSE(store_->by_identity("google.com", "s"));
  EXPECT_FALSE(store_->get_refresh("d"));
  EXPECT_FALSE(store_->peek_reset("r"));
  EXPECT_TRUE(store_->create(account("u1", "a@x.com", 3)).ok()) << "the address is free again";
}

// Whoever caches what it learnt of accounts asks the change generation whether to look again: it must move
// with every update and removal, through this store or another connection to the same accounts (on files:
// another process). Reads leave it where it was on files, so an idle server looks at no account.
TEST_P(AccountStoreTest, ChangeGenerationMovesWithEveryAccountChange) {
  ASSERT_TRUE(store_->create(account("u1", "a@x.com", 1)).ok());
  ASSERT_TRUE(store_->create(account("u2", "b@x.com", 2)).ok());
  // A second store on the same accounts: another connection to the same database, or the same
  // accounts.db file opened again.
  std::unique_ptr<AccountStore> other;
  if (GetParam() == Engine::kPostgres) {
    auto opened = open_pg_account_store(pg_->url());
    ASSERT_TRUE(opened.ok()) << opened.status().message;
    other = std::move(opened.value());
  } else {
    auto opened = AccountStore::open(dir_ / "accounts.db");
    ASSERT_TRUE(opened.ok()) << opened.status().message;
    other = std::move(opened.value());
  }
  // An empty generation on either side counts as a move, e.g. 7 then 7 is no move, while nothing
  // then 7 is.
  auto moved = [](std::optional<uint64_t> before, std::optional<uint64_t> after) {
    return !before || !after || *before != *after;
  };
  const auto start = store_->change_generation();
  // Only the file engine must report a generation and keep it steady across reads, including a
  // read through the other store.
  if (GetParam() == Engine::kFiles) {
    ASSERT_TRUE(start.has_value());
    EXPECT_TRUE(store_->by_uid("u1"));
    EXPECT_TRUE(store_->by_email("b@x.com"));
    EXPECT_EQ(store_->list().size(), 2U);
    EXPECT_TRUE(other->by_uid("u2"));
    EXPECT_EQ(store_->change_generation(), start) << "reads change nothing";
  }
  struct Step {
    const char* name;
    std::function<backend::Status()> change;
  };
  // Each prepared account differs from the stored one in one field, so every step is a real
  // change.
  Account disabled = account("u1", "a@x.com", 1);
  disabled.disabled = true;
  Account signed_out = account("u2", "b@x.com", 2);
  signed_out.valid_after = 50;
  // Steps alternate between this store and the other one, while the generation is always read
  // through store_, so changes made elsewhere must show up here too.
  const std::vector<Step> steps = {
      {"disabled here", [&] { return store_->update(disabled); }},
      {"signed out everywhere by the other connection", [&] { return other->update(signed_out); }},
      {"removed by the other connection", [&] { return other->remove("u1"); }},
      {"removed here", [&] { return store_->remove("u2"); }},
  };
  // Each step is compared with the value just before it, not with start, so every single change
  // must move the generation.
  auto last = start;
  for (const auto& step : steps) {
    ASSERT_TRUE(step.change().ok()) << step.name;
    const auto now = store_->change_generation();
    EXPECT_TRUE(moved(last, now)) << step.name;
    last = now;
  }
}

// The name generator turns each Engine into the suffix of the test names through engine_name.
INSTANTIATE_TEST_SUITE_P(Engines, AccountStoreTest, ::testing::Values(Engine::kFiles, Engine::kPostgres),
                         [](const auto& info) { return postgres::testing::engine_name(info.param); });

}  // namespace
}  // namespace uvo::auth
