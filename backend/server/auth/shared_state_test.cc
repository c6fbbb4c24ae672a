// Two nodes on one PostgreSQL database: what one node's auth module writes, the other sees at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "test_cluster.h"
#include "uvo/auth/crypto.h"
#include "uvo/auth/module.h"
#include "uvo/auth/pg_signing_key.h"
#include "uvo/auth/pg_throttle.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/state_pool.h"

namespace uvo::auth {
namespace {

namespace fs = std::filesystem;

// The key secret both nodes share. The last test shows that a node with a different, too short or
// empty secret cannot open.
const std::string kSecret = "0123456789abcdef0123456789abcdef-test-secret";

// Opens two auth modules against one test database as two nodes, each on its own temporary folder.
class TwoNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a reachable test database nothing else can run, so the fixture stops here.
    ASSERT_TRUE(db_.status().ok()) << db_.status().message;
    a_ = open_node("a");
    b_ = open_node("b");
    ASSERT_TRUE(a_ && b_);
  }
  void TearDown() override {
    // The modules are destroyed before their folders are removed.
    a_.reset();
    b_.reset();
    for (const auto& d : dirs_) fs::remove_all(d);
  }

  // Records an open failure as a test failure and returns null, which SetUp's assertion then
  // catches.
  std::unique_ptr<AuthModule> open_node(const std::string& name, const std::string& secret = kSecret) {
    auto opened = try_open(name, secret);
    EXPECT_TRUE(opened.ok()) << opened.status().message;
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }

  backend::Result<std::unique_ptr<AuthModule>> try_open(const std::string& name, const std::string& secret) {
    // The random suffix keeps the folders of separate runs and nodes apart, and every folder is
    // remembered for TearDown.
    fs::path dir = fs::temp_directory_path() / ("uvo-auth-node-" + name + "-" + random_hex(6));
    dirs_.push_back(dir);
    ModuleSettings s;
    s.project_id = "proj";
    s.database = db_.url();
    s.key_secret = secret;
    return open_auth_module(dir.string(), s, {}, [] { return std::string("http://127.0.0.1:1"); });
  }

  postgres::testing::TestDatabase db_;
  std::vector<fs::path> dirs_;
  std::unique_ptr<AuthModule> a_;
  std::unique_ptr<AuthModule> b_;
};

TEST_F(TwoNodes, AnAccountMadeOnOneNodeSignsInOnTheOtherAndTokensVerifyEverywhere) {
  // An account made on A must sign in on B under the same uid. Each node must verify the other's
  // ID tokens, and B must refuse a second sign-up with the same email.
  auto up = a_->service->sign_up("ann@example.com", "secret1", "Ann", "1.1.1.1");
  ASSERT_TRUE(up.ok()) << up.status().message;
  auto in = b_->service->sign_in_with_password("ann@example.com", "secret1", "2.2.2.2");
  ASSERT_TRUE(in.ok()) << in.status().message;
  EXPECT_EQ(in->account.uid, up->account.uid);
  auto on_a = a_->service->verify_id_token(in->id_token);
  ASSERT_TRUE(on_a.ok()) << on_a.status().message;
  EXPECT_EQ(on_a->uid, up->account.uid);
  EXPECT_TRUE(b_->service->verify_id_token(up->id_token).ok());
  EXPECT_EQ(b_->service->sign_up("ann@example.com", "other12", "", "3.3.3.3").status().reason,
            "auth/email-already-in-use");
  // Nothing of the accounts or keys went to the nodes' data folders.
  for (const auto& d : dirs_) {
    EXPECT_FALSE(fs::exists(d / "accounts.db")) << d;
    EXPECT_FALSE(fs::exists(d / "keys")) << d;
  }
}

TEST_F(TwoNodes, ARefreshTokenRevokedOnOneNodeIsRefusedOnTheOther) {
  auto up = a_->service->sign_up("bo@example.com", "secret1", "", "1.1.1.1");
  ASSERT_TRUE(up.ok());
  ASSERT_TRUE(b_->service->refresh(up->refresh_token).ok());
  // Revoking on A must be seen by B's very next refresh.
  a_->service->revoke(up->refresh_token);
  EXPECT_EQ(b_->service->refresh(up->refresh_token).status().reason, "auth/user-token-expired");
  // A sign-in on B, then the account disabled through A: B refuses its refresh and ID tokens too.
  auto in = b_->service->sign_in_with_password("bo@example.com", "secret1", "1.1.1.1");
  ASSERT_TRUE(in.ok());
  ASSERT_TRUE(b_->service->verify_id_token(in->id_token).ok());
  // Disabling through A must make B refuse both the refresh token and the still-unexpired ID
  // token.
  ASSERT_TRUE(a_->service->set_disabled("bo@example.com", true).ok());
  EXPECT_EQ(b_->service->refresh(in->refresh_token).status().reason, "auth/user-token-expired");
  EXPECT_EQ(b_->service->verify_id_token(in->id_token).status().reason, "auth/user-disabled");
}

TEST_F(TwoNodes, AResetCodeIsUsedOnceAcrossNodes) {
  ASSERT_TRUE(a_->service->sign_up("cy@example.com", "secret1", "", "1.1.1.1").ok());
  ASSERT_TRUE(a_->service->send_password_reset("cy@example.com", "1.1.1.1").ok());
  std::string code;
  // Node A writes its reset mail into its folder's outbox. The code is taken from the oobCode
  // link, and if several files match, the last one read wins.
  for (const auto& e : fs::directory_iterator(dirs_[0] / "outbox")) {
    std::stringstream body;
    body << std::ifstream(e.path()).rdbuf();
    const std::string text = body.str();
    std::smatch m;
    if (std::regex_search(text, m, std::regex("oobCode=([A-Za-z0-9]+)"))) code = m[1];
  }
  ASSERT_FALSE(code.empty());
  // The code is checked and spent on B, after which A refuses it.
  EXPECT_TRUE(b_->service->check_reset_code(code).ok());
  ASSERT_TRUE(b_->service->confirm_password_reset(code, "newpass1").ok());
  EXPECT_FALSE(a_->service->confirm_password_reset(code, "another1").ok());
  EXPECT_TRUE(a_->service->sign_in_with_password("cy@example.com", "newpass1", "1.1.1.1").ok());
}

TEST_F(TwoNodes, SignInFailuresAddUpAcrossNodes) {
  ASSERT_TRUE(a_->service->sign_up("dee@example.com", "secret1", "", "1.1.1.1").ok());
  // Five wrong passwords from one address, split over the nodes, lock that address out of the account.
  for (int i = 0; i < 5; ++i) {
    // Odd i uses A and even i uses B, so three failures land on B and two on A.
    AuthModule& node = i % 2 ? *a_ : *b_;
    EXPECT_EQ(node.service->sign_in_with_password("dee@example.com", "wrong!!", "9.9.9.9").status().reason,
              "auth/invalid-credential");
  }
  for (AuthModule* node : {a_.get(), b_.get()}) {
    // Both nodes now refuse even the right password from 9.9.9.9.
    EXPECT_EQ(node->service->sign_in_with_password("dee@example.com", "secret1", "9.9.9.9").status().reason,
              "auth/too-many-requests");
  }
  EXPECT_TRUE(b_->service->sign_in_with_password("dee@example.com", "secret1", "8.8.8.8").ok());
}

TEST_F(TwoNodes, ParallelAttemptsOnTwoThrottleInstancesNeverPassTheLimitTogether) {
  // Two factories open two separate pools, as two nodes would.
  auto first = pg_throttles(db_.url());
  auto second = pg_throttles(db_.url());
  ASSERT_TRUE(first.ok() && second.ok());
  // A limit of five failures, with window and lockout both 900 seconds.
  const ThrottleLimits limits{"race", 5, 900, 900};
  auto t1 = (*first)(limits);
  auto t2 = (*second)(limits);
  std::atomic<int> passed{0};
  std::vector<std::thread> threads;
  // Eight threads alternate between the instances. Reservations count against the limit, so
  // exactly five may start.
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] { passed += (i % 2 ? *t1 : *t2).begin_attempt("k", 1000) ? 1 : 0; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(passed.load(), 5);
  // Ending them as failures locks the key on both instances.
  for (int i = 0; i < 5; ++i) (i % 2 ? *t1 : *t2).end_attempt("k", 1001, true);
  EXPECT_TRUE(t1->blocked("k", 1002));
  EXPECT_TRUE(t2->blocked("k", 1002));
  EXPECT_FALSE(t2->blocked("k", 1001 + 900));
  // Clearing through one instance deletes the shared row, so the other sees the key open.
  t1->clear("k");
  EXPECT_FALSE(t2->blocked("k", 1002));
}

TEST_F(TwoNodes, SigningKeysAreSharedSealedAndNeedTheSameSecret) {
  // Both nodes read the same stored key, so kid and public x match.
  const Jwk on_a = a_->tokens->public_keys().at(0);
  const Jwk on_b = b_->tokens->public_keys().at(0);
  EXPECT_EQ(on_a.kid, on_b.kid);
  EXPECT_EQ(on_a.x, on_b.x);
  EXPECT_EQ(a_->dev_idp_key.public_key, b_->dev_idp_key.public_key);
  EXPECT_NE(a_->dev_idp_key.kid, on_a.kid) << "the two keys are distinct";

  auto conn = postgres::Connection::open(db_.url());
  ASSERT_TRUE(conn.ok());
  auto rows = (*conn)->query("SELECT name, sealed FROM shared_secrets ORDER BY name");
  ASSERT_TRUE(rows.ok());
  // Exactly two rows are expected: the ID-token key and the dev-idp key. Ordered by name, dev-idp
  // comes first.
  ASSERT_EQ(rows->size(), 2);
  // The first 32 bytes of a libsodium secret key are its seed.
  const std::string dev_seed = a_->dev_idp_key.secret_key.substr(0, 32);
  EXPECT_EQ(rows->bytes(0, 0), "signing-key/dev-idp");
  EXPECT_EQ(rows->bytes(0, 1).find(dev_seed), std::string::npos) << "the seed is not stored in the clear";

  struct Case {
    const char* what;
    std::string secret;
  };
  // Each bad secret must fail with kFailedPrecondition and a message naming the key-secret
  // setting.
  const Case cases[] = {{"another secret", kSecret + "-other"}, {"too short", "short"}, {"none", ""}};
  for (const auto& c : cases) {
    auto opened = try_open("c", c.secret);
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_EQ(opened.status().code, backend::Code::kFailedPrecondition) << c.what;
    EXPECT_NE(opened.status().message.find(kKeySecretSetting), std::string::npos) << opened.status().message;
  }
}

}  // namespace
}  // namespace uvo::auth
