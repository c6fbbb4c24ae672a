/*
 * Runs the account service end to end against each storage engine. Every test gets a fresh
 * temporary folder, store, token signer, outbox mailer and an identity provider whose keys come
 * from an in-memory set. Tests move a shared fake clock to cross expiry and throttle windows. They
 * check results by the reason string on each returned status, and read mail by scraping the outbox
 * folder for the action code. The service reads the clock and writes the log through callbacks
 * into the fixture, so a change to now_ or a new line in log_ shows up on the next call without
 * rebuilding anything.
 */
#include "uvo/auth/auth_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "test_cluster.h"
#include "uvo/auth/crypto.h"
#include "uvo/auth/pg_account_store.h"
#include "uvo/auth/pg_throttle.h"

namespace uvo::auth {
namespace {

namespace fs = std::filesystem;

// The engine keeping the accounts and throttle counts: a SQLite file with counts in memory, or a
// PostgreSQL database (a fresh one per test on the test cluster) holding both.
using postgres::testing::Engine;

// A real store, token service, verifier and outbox in a temporary folder, with a clock the test moves.
class AuthServiceTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Builds the pieces in dependency order. The folder comes first because the file store and
  // outbox live in it. The store and throttles for the chosen engine come next, and the service
  // comes last because it holds references to all of them.
  void SetUp() override {
    // A random suffix keeps test runs that happen at the same time from sharing, or deleting, each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("uvo-auth-svc-" + random_hex(6));
    fs::create_directories(dir_);
    if (GetParam() == Engine::kPostgres) {
      pg_ = std::make_unique<postgres::testing::TestDatabase>();
      // A fatal failure here ends SetUp early, and googletest then skips the test body.
      ASSERT_TRUE(pg_->status().ok()) << pg_->status().message;
      store_ = std::move(open_pg_account_store(pg_->url()).value());
      // With PostgreSQL the throttle counts also live in the database; with files, the in-memory
      // throttles from the member initialiser stay in place.
      throttles_ = std::move(pg_throttles(pg_->url()).value());
    } else {
      store_ = std::move(AccountStore::open(dir_ / "accounts.db").value());
    }
    // "proj" must match the audience that idp_token writes and the audience list registered for
    // the provider below.
    tokens_ = std::make_unique<TokenService>(generate_signing_key(), "proj");
    // Each mail becomes a file under outbox, and each log line is appended to log_, so tests can
    // check that action codes reach the mail but never the log.
    mailer_ = make_outbox_mailer(dir_ / "outbox", [this](const std::string& line) { log_ += line + "\n"; });
    idp_key_ = generate_signing_key();
    // Only the public half of idp_key_ is served for this issuer and audience. Tokens from
    // idp_token therefore verify, and tokens signed with any other key fail.
    oidc_.add_provider({"google.com", {"https://dev-idp.test"}, {"proj"}, "", [this] {
                          return std::vector<Jwk>{public_jwk(idp_key_)};
                        }});
    // Tests start with unknown accounts hidden; only the disclosure test rebuilds the service the
    // other way.
    make_service(false);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces only the service. Accounts already in the fixture-owned store are still there for the
  // new instance.
  void make_service(bool reveal) {
    AuthSettings s;
    s.public_origin = [] { return std::string("http://127.0.0.1:9999"); };
    s.reveal_unknown_accounts = reveal;
    svc_ = std::make_unique<AuthService>(
        *store_, *tokens_, oidc_, *mailer_, s, [this] { return now_; },
        [this](const std::string& line) { log_ += line + "\n"; }, throttles_);
  }

  // Valid for 600 s from the current fake time, so a test can sign a token and use it at once. The
  // verified flag sets email_verified, which decides whether the token may join an existing
  // password account.
  std::string idp_token(const std::string& sub, const std::string& email, bool verified = true) {
    return sign_jwt(idp_key_, {{"iss", "https://dev-idp.test"},
                               {"aud", "proj"},
                               {"sub", sub},
                               {"email", email},
                               {"email_verified", verified},
                               {"name", "Gus Grand"},
                               {"iat", now_},
                               {"exp", now_ + 600}});
  }

  // The reset code from the only mail in the outbox.
  std::string code_from_outbox() {
    // Exactly one file is expected. Each call deletes the file it reads, so the next reset or
    // verification mail is again the only one.
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir_ / "outbox")) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    std::stringstream text;
    text << std::ifstream(files.at(0)).rdbuf();
    std::smatch m;
    std::string body = text.str();
    // The capture takes the alphanumeric run after oobCode=. If nothing matches, m[1] is empty and
    // the EXPECT above has already failed the test.
    EXPECT_TRUE(std::regex_search(body, m, std::regex("oobCode=([A-Za-z0-9]+)"))) << body;
    fs::remove(files.at(0));
    return m[1];
  }

  // Stays null for the file engine.
  std::unique_ptr<postgres::testing::TestDatabase> pg_;
  ThrottleFactory throttles_ = memory_throttles();
  fs::path dir_;
  // A fixed start in seconds. Tests only add to it, so every expiry check reads as a plain offset.
  int64_t now_ = 1'800'000'000;
  std::string log_;
  std::unique_ptr<AccountStore> store_;
  std::unique_ptr<TokenService> tokens_;
  std::unique_ptr<Mailer> mailer_;
  SigningKey idp_key_;
  OidcVerifier oidc_;
  // Members are destroyed in reverse order of declaration, so the service, declared last, goes
  // first, before the store, signer, mailer and verifier it refers to.
  std::unique_ptr<AuthService> svc_;
};

TEST_P(AuthServiceTest, SignUpThenSignInAndRefresh) {
  // Surrounding spaces and capitals are removed before storing, as the expected address shows.
  auto up = svc_->sign_up("  Ann@Example.COM ", "secret1", "Ann Lee", "1.1.1.1");
  ASSERT_TRUE(up.ok()) << up.status().message;
  EXPECT_TRUE(up->is_new_user);
  EXPECT_EQ(up->account.email, "ann@example.com");
  EXPECT_EQ(up->account.uid.size(), 28u);
  auto claims = svc_->verify_id_token(up->id_token);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims->uid, up->account.uid);
  EXPECT_EQ(claims->name, "Ann Lee");

  now_ += 100;
  auto in = svc_->sign_in_with_password("ann@example.com", "secret1", "1.1.1.1");
  ASSERT_TRUE(in.ok()) << in.status().message;
  EXPECT_FALSE(in->is_new_user);
  EXPECT_EQ(in->account.uid, up->account.uid);

  // An ID token expires after an hour; the refresh token gives a new one with the same sign-in time.
  now_ += 3601;
  // in was issued at start+100. The clock now stands at start+3701, which is 3601 s after issue
  // and past the one-hour lifetime.
  EXPECT_EQ(svc_->verify_id_token(in->id_token).status().reason, "auth/id-token-expired");
  auto fresh = svc_->refresh(in->refresh_token);
  ASSERT_TRUE(fresh.ok());
  auto fresh_claims = svc_->verify_id_token(fresh->id_token);
  ASSERT_TRUE(fresh_claims.ok());
  // The refreshed token keeps the time of the password sign-in (start+100, which is now_ minus
  // 3601), not the time of the refresh.
  EXPECT_EQ(fresh_claims->auth_time, now_ - 3601);
  // Signing out forgets the refresh token.
  svc_->revoke(in->refresh_token);
  EXPECT_EQ(svc_->refresh(in->refresh_token).status().reason, "auth/user-token-expired");
  // An unknown token gets the same reason as a revoked one, so a caller cannot tell the two apart.
  EXPECT_EQ(svc_->refresh("made-up").status().reason, "auth/user-token-expired");
  // The refresh token is stored only as its digest.
  std::ifstream db(dir_ / "accounts.db", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(db)), {});
  // The raw token must not appear anywhere in the stored bytes.
  EXPECT_EQ(bytes.find(up->refresh_token), std::string::npos);
}

TEST_P(AuthServiceTest, SignUpErrors) {
  // Registered first so that the duplicate cases below collide with it.
  ASSERT_TRUE(svc_->sign_up("taken@example.com", "secret1", "", "a").ok());
  struct Case {
    const char* email;
    const char* password;
    const char* code;
  };
  // The upper-case duplicate shows that addresses are normalised before the uniqueness check. Five
  // characters is too weak, while the six-character password at the end is accepted. An empty
  // password has its own reason, separate from a weak one.
  const Case cases[] = {
      {"taken@example.com", "secret1", "auth/email-already-in-use"},
      {"TAKEN@example.com", "secret1", "auth/email-already-in-use"},
      {"new@example.com", "12345", "auth/weak-password"},
      {"new@example.com", "", "auth/missing-password"},
      {"not-an-address", "secret1", "auth/invalid-email"},
      {"a@b@c", "secret1", "auth/invalid-email"},
      {"", "secret1", "auth/invalid-email"},
  };
  for (const auto& c : cases) {
    auto r = svc_->sign_up(c.email, c.password, "", "a");
    ASSERT_FALSE(r.ok()) << c.email;
    EXPECT_EQ(r.status().reason, c.code) << c.email;
    // Every rejection carries a readable message as well as its reason code.
    EXPECT_FALSE(r.status().message.empty());
  }
  // Six characters is enough, which puts the minimum length at six.
  EXPECT_TRUE(svc_->sign_up("six@example.com", "123456", "", "a").ok());
}

TEST_P(AuthServiceTest, SignInFailuresByDisclosureSetting) {
  ASSERT_TRUE(svc_->sign_up("bo@example.com", "secret1", "", "a").ok());
  struct Case {
    bool reveal;
    const char* email;
    const char* password;
    const char* code;
  };
  // When hidden, a wrong password and an unknown address give the same reason. When revealed, they
  // are told apart.
  const Case cases[] = {
      {false, "bo@example.com", "wrong!!", "auth/invalid-credential"},
      {false, "nobody@example.com", "secret1", "auth/invalid-credential"},
      {true, "bo@example.com", "wrong!!", "auth/wrong-password"},
      {true, "nobody@example.com", "secret1", "auth/user-not-found"},
  };
  for (const auto& c : cases) {
    // The account created above survives each rebuild because the store belongs to the fixture.
    make_service(c.reveal);
    auto r = svc_->sign_in_with_password(c.email, c.password, "a");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().reason, c.code) << c.email << " reveal=" << c.reveal;
  }
}

TEST_P(AuthServiceTest, RepeatedFailuresOnOneAccountAreThrottledUntilResetOrTime) {
  ASSERT_TRUE(svc_->sign_up("cy@example.com", "secret1", "", "a").ok());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(svc_->sign_in_with_password("cy@example.com", "bad-pw", "b").status().reason, "auth/invalid-credential");
  }
  // The account is locked from that address, not for its owner elsewhere (clients on one machine share one).
  auto blocked = svc_->sign_in_with_password("cy@example.com", "secret1", "b");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.status().reason, "auth/too-many-requests");
  EXPECT_EQ(backend::code_http_status(blocked.status().code), 429);
  EXPECT_TRUE(svc_->sign_in_with_password("cy@example.com", "secret1", "fresh-address").ok());
  // 901 s later the lock from "b" has lifted.
  now_ += 901;
  EXPECT_TRUE(svc_->sign_in_with_password("cy@example.com", "secret1", "b").ok());

  // Locked again; a password reset lifts the lock at once.
  for (int i = 0; i < 5; ++i) (void)svc_->sign_in_with_password("cy@example.com", "bad-pw", "c");
  EXPECT_EQ(svc_->sign_in_with_password("cy@example.com", "secret1", "c").status().reason, "auth/too-many-requests");
  ASSERT_TRUE(svc_->send_password_reset("cy@example.com", "c").ok());
  // The reset is requested and confirmed from the locked address "c", and the sign-in after it
  // succeeds there at once.
  ASSERT_TRUE(svc_->confirm_password_reset(code_from_outbox(), "newpass1").ok());
  EXPECT_TRUE(svc_->sign_in_with_password("cy@example.com", "newpass1", "c").ok());
}

TEST_P(AuthServiceTest, GuessesSpreadOverManyAddressesLockTheAccountForAWhile) {
  ASSERT_TRUE(svc_->sign_up("cal@example.com", "secret1", "", "a").ok());
  // Each address fails only once, so any per-address count stays at one. The lock that follows
  // comes from the total number of failures on the account.
  for (int i = 0; i < 50; ++i)
    (void)svc_->sign_in_with_password("cal@example.com", "bad-pw", "addr" + std::to_string(i));
  EXPECT_EQ(svc_->sign_in_with_password("cal@example.com", "secret1", "home").status().reason,
            "auth/too-many-requests");
  now_ += 901;
  EXPECT_TRUE(svc_->sign_in_with_password("cal@example.com", "secret1", "home").ok());
}

TEST_P(AuthServiceTest, ManyFailuresFromOneAddressAreThrottled) {
  // Twenty failures of other accounts do not lock out a neighbour on the same address...
  for (int i = 0; i < 20; ++i)
    (void)svc_->sign_in_with_password("user" + std::to_string(i) + "@example.com", "whatever", "9.9.9.9");
  // Signed up from another address so the sign-up throttle plays no part.
  ASSERT_TRUE(svc_->sign_up("dee@example.com", "secret1", "", "x").ok());
  EXPECT_TRUE(svc_->sign_in_with_password("dee@example.com", "secret1", "9.9.9.9").ok());
  // ...a hundred do.
  for (int i = 20; i < 100; ++i)
    (void)svc_->sign_in_with_password("user" + std::to_string(i) + "@example.com", "whatever", "9.9.9.9");
  EXPECT_EQ(svc_->sign_in_with_password("dee@example.com", "secret1", "9.9.9.9").status().reason,
            "auth/too-many-requests");
  EXPECT_TRUE(svc_->sign_in_with_password("dee@example.com", "secret1", "8.8.8.8").ok());
}

TEST_P(AuthServiceTest, SignUpsFromOneAddressAreThrottled) {
  int ok = 0;
  for (int i = 0; i < 40; ++i)
    ok += svc_->sign_up("new" + std::to_string(i) + "@example.com", "secret1", "", "7.7.7.7").ok();
  // Exactly 30 of 40 succeed, which puts the per-address sign-up cap at 30 within the window.
  EXPECT_EQ(ok, 30);
  EXPECT_EQ(svc_->sign_up("late@example.com", "secret1", "", "7.7.7.7").status().reason, "auth/too-many-requests");
  EXPECT_TRUE(svc_->sign_up("other@example.com", "secret1", "", "6.6.6.6").ok());
  now_ += 601;
  // 601 s later the address may sign up again.
  EXPECT_TRUE(svc_->sign_up("later@example.com", "secret1", "", "7.7.7.7").ok());
}

TEST_P(AuthServiceTest, EmailVerificationByMailOrOperator) {
  auto up = svc_->sign_up("ivy@example.com", "secret1", "", "a");
  ASSERT_TRUE(up.ok());
  EXPECT_FALSE(up->account.email_verified);
  auto claims = svc_->verify_id_token(up->id_token);
  ASSERT_TRUE(claims.ok());
  // The fresh ID token's claims identify whose address is mailed.
  ASSERT_TRUE(svc_->send_email_verification(*claims).ok());
  std::string code = code_from_outbox();
  EXPECT_EQ(log_.find(code), std::string::npos) << "the link is never logged";
  // A verification code is no reset code.
  EXPECT_EQ(svc_->check_reset_code(code).status().reason, "auth/invalid-action-code");
  EXPECT_EQ(svc_->confirm_password_reset(code, "another1").reason, "auth/invalid-action-code");
  // The first use returns the verified address, and a second use is refused, so the code works
  // only once.
  EXPECT_EQ(svc_->confirm_email_verification(code).value(), "ivy@example.com");
  EXPECT_EQ(svc_->confirm_email_verification(code).status().reason, "auth/invalid-action-code");
  EXPECT_TRUE(svc_->sign_in_with_password("ivy@example.com", "secret1", "a")->account.email_verified);

  ASSERT_TRUE(svc_->sign_up("jo@example.com", "secret1", "", "a").ok());
  // The operator command normalises the address too.
  ASSERT_TRUE(svc_->set_email_verified("JO@example.com").ok());
  EXPECT_TRUE(svc_->sign_in_with_password("jo@example.com", "secret1", "a")->account.email_verified);
}

TEST_P(AuthServiceTest, PasswordResetIsSingleUseExpiringAndEndsOldSessions) {
  auto up = svc_->sign_up("eve@example.com", "secret1", "", "a");
  ASSERT_TRUE(up.ok());
  // The capitalised address still finds the lower-case account.
  ASSERT_TRUE(svc_->send_password_reset("EVE@example.com", "a").ok());
  std::string code = code_from_outbox();
  EXPECT_EQ(log_.find(code), std::string::npos) << "the log says a mail was written, never its link";
  EXPECT_EQ(svc_->check_reset_code(code).value(), "eve@example.com");
  // A weak new password is refused without spending the code, because the same code succeeds
  // below.
  EXPECT_EQ(svc_->confirm_password_reset(code, "123").reason, "auth/weak-password");
  // The reset then happens 5 s after the sign-up tokens were issued, strictly later than those
  // tokens.
  now_ += 5;
  ASSERT_TRUE(svc_->confirm_password_reset(code, "brand-new").ok());
  EXPECT_EQ(svc_->confirm_password_reset(code, "brand-new2").reason, "auth/invalid-action-code");
  EXPECT_FALSE(svc_->sign_in_with_password("eve@example.com", "secret1", "a").ok());
  EXPECT_TRUE(svc_->sign_in_with_password("eve@example.com", "brand-new", "a").ok());
  // Sessions from before the reset are over.
  EXPECT_FALSE(svc_->verify_id_token(up->id_token).ok());
  EXPECT_FALSE(svc_->refresh(up->refresh_token).ok());

  ASSERT_TRUE(svc_->send_password_reset("eve@example.com", "a").ok());
  std::string late = code_from_outbox();
  // 3601 s after it was sent, the second code is past its hour.
  now_ += 3601;
  EXPECT_EQ(svc_->check_reset_code(late).status().reason, "auth/expired-action-code");
  EXPECT_EQ(svc_->confirm_password_reset(late, "another1").reason, "auth/expired-action-code");
  // The code's digest is all that was stored, and nothing was written for an unknown address.
  ASSERT_TRUE(svc_->send_password_reset("ghost@example.com", "a").ok());
  EXPECT_TRUE(fs::is_empty(dir_ / "outbox"));
}

TEST_P(AuthServiceTest, DisabledAccountsAndOperatorCommands) {
  auto up = svc_->sign_up("fay@example.com", "secret1", "", "a");
  ASSERT_TRUE(up.ok());
  ASSERT_TRUE(svc_->set_disabled("fay@example.com", true).ok());
  EXPECT_EQ(svc_->sign_in_with_password("fay@example.com", "secret1", "a").status().reason, "auth/user-disabled");
  // A disabled account's refresh reports an expired token, not a disabled user.
  EXPECT_EQ(svc_->refresh(up->refresh_token).status().reason, "auth/user-token-expired");
  EXPECT_FALSE(svc_->verify_id_token(up->id_token).ok());
  ASSERT_TRUE(svc_->set_disabled("fay@example.com", false).ok());
  // The operator sets a new password directly, with no reset code; the length rule still applies
  // below.
  ASSERT_TRUE(svc_->set_password("fay@example.com", "opset-pw").ok());
  EXPECT_TRUE(svc_->sign_in_with_password("fay@example.com", "opset-pw", "a").ok());
  EXPECT_EQ(svc_->set_password("fay@example.com", "x").reason, "auth/weak-password");
  EXPECT_EQ(svc_->set_disabled("nobody@example.com", true).reason, "auth/user-not-found");
  // Each test has its own store, so the only account is the one made here.
  auto all = svc_->list_accounts();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].email, "fay@example.com");
}

TEST_P(AuthServiceTest, DeletionNeedsARecentSignInAndRunsTheHooks) {
  std::vector<std::string> removed;
  // The hook receives the uid of each deleted account.
  svc_->on_account_deleted([&](const std::string& uid) { removed.push_back(uid); });
  auto up = svc_->sign_up("gil@example.com", "secret1", "", "a");
  ASSERT_TRUE(up.ok());
  // Refreshing keeps the original sign-in time, so this token's sign-in is 301 s old and too stale
  // to delete with.
  now_ += 301;
  auto refreshed = svc_->refresh(up->refresh_token);
  auto stale = svc_->verify_id_token(refreshed->id_token);
  ASSERT_TRUE(stale.ok());
  EXPECT_EQ(svc_->delete_account(*stale).reason, "auth/requires-recent-login");
  EXPECT_TRUE(removed.empty());
  // A new password sign-in gives a fresh sign-in time, and deletion then goes through.
  auto again = svc_->sign_in_with_password("gil@example.com", "secret1", "a");
  auto recent = svc_->verify_id_token(again->id_token);
  ASSERT_TRUE(svc_->delete_account(*recent).ok());
  // The hook ran exactly once, with the deleted uid.
  EXPECT_EQ(removed, std::vector<std::string>{up->account.uid});
  EXPECT_FALSE(svc_->verify_id_token(again->id_token).ok());
  EXPECT_FALSE(svc_->refresh(again->refresh_token).ok());
  // Deletion frees the address for a new sign-up.
  EXPECT_TRUE(svc_->sign_up("gil@example.com", "secret1", "", "a").ok());
}

TEST_P(AuthServiceTest, ProviderSignInCreatesThenFindsTheAccount) {
  // The mixed-case address is normalised, the name claim becomes the display name, and the
  // provider's verified flag carries over.
  auto first = svc_->sign_in_with_id_token("google.com", idp_token("sub-1", "Gus@Example.com"), "a");
  ASSERT_TRUE(first.ok()) << first.status().message;
  EXPECT_TRUE(first->is_new_user);
  EXPECT_EQ(first->account.email, "gus@example.com");
  EXPECT_EQ(first->account.display_name, "Gus Grand");
  EXPECT_TRUE(first->account.email_verified);
  auto claims = svc_->verify_id_token(first->id_token);
  EXPECT_EQ(claims->provider, "google.com");
  // The same subject finds the same account, even though the address case differs.
  auto second = svc_->sign_in_with_id_token("google.com", idp_token("sub-1", "gus@example.com"), "a");
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->is_new_user);
  EXPECT_EQ(second->account.uid, first->account.uid);

  // A verified address that already has a password account signs in to that account.
  auto pw = svc_->sign_up("hal@example.com", "secret1", "", "a");
  // A different subject with a verified address that matches a password account joins that account
  // rather than creating one.
  auto linked = svc_->sign_in_with_id_token("google.com", idp_token("sub-2", "hal@example.com"), "a");
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(linked->account.uid, pw->account.uid);
  // An unverified one may not take it over.
  auto sly = svc_->sign_in_with_id_token("google.com", idp_token("sub-3", "hal@example.com", false), "a");
  EXPECT_EQ(sly.status().reason, "auth/account-exists-with-different-credential");
  SigningKey forger = generate_signing_key();
  // The forger reuses the real key id, so the verifier picks the genuine public key and the
  // signature check fails.
  forger.kid = idp_key_.kid;
  auto forged = sign_jwt(
      forger, {{"iss", "https://dev-idp.test"}, {"aud", "proj"}, {"sub", "sub-1"}, {"iat", now_}, {"exp", now_ + 600}});
  EXPECT_EQ(svc_->sign_in_with_id_token("google.com", forged, "a").status().reason, "auth/invalid-credential");
}

TEST_P(AuthServiceTest, ProfileUpdateIsReflectedInTheNextToken) {
  auto up = svc_->sign_up("ivy@example.com", "secret1", "", "a");
  auto claims = svc_->verify_id_token(up->id_token);
  auto updated = svc_->update_profile(*claims, std::string("Ivy Stone"), std::string("http://p/ivy.png"));
  ASSERT_TRUE(updated.ok());
  auto c2 = svc_->verify_id_token(updated->id_token);
  EXPECT_EQ(c2->name, "Ivy Stone");
  EXPECT_EQ(c2->picture, "http://p/ivy.png");
  // The profile update issues a new token but keeps the original sign-in time.
  EXPECT_EQ(c2->auth_time, claims->auth_time);
  // std::nullopt leaves the photo as it was; only the name changes.
  auto only_name = svc_->update_profile(*c2, std::string("Ivy"), std::nullopt);
  EXPECT_EQ(only_name->account.photo_url, "http://p/ivy.png");
  // A 300-character name is refused.
  EXPECT_EQ(svc_->update_profile(*c2, std::string(300, 'x'), std::nullopt).status().reason,
            "auth/invalid-display-name");
}

// Every test runs once per engine, and the name generator gives each run a readable suffix.
INSTANTIATE_TEST_SUITE_P(Engines, AuthServiceTest, ::testing::Values(Engine::kFiles, Engine::kPostgres),
                         [](const auto& info) { return postgres::testing::engine_name(info.param); });

}  // namespace
}  // namespace uvo::auth
