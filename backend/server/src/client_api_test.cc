// The access-rules hook as client operations see it: default deny, per-document list checks with
// limits counting readable documents only, field redaction in reads, queries and live results.
#include "client_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "live_queries.h"
#include "store_testing.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace uvo::backend {
namespace {

// Hides documents whose `secret` is true from everyone but their owner, and removes the field
// `adminOnly` for non-admins; writes only by signed-in callers.
class TestRules : public Rules {
 public:
  // Creates, updates and deletes depend only on sign-in. With no document, the check fails only
  // for paths starting with "blocked". A document is hidden only when secret is true and owner is
  // not the caller's uid.
  bool allow(const Caller& caller, Operation op, std::string_view path, const Document* existing,
             const Document* incoming) const override {
    (void)incoming;
    if (op == Operation::kCreate || op == Operation::kUpdate || op == Operation::kDelete) return caller.signed_in;
    if (!existing) return path.rfind("blocked", 0) != 0;  // collection-level list check, or a missing doc
    const Value* secret = lookup(existing->fields, {"secret"});
    const Value* owner = lookup(existing->fields, {"owner"});
    bool is_secret = secret && *secret == Value(true);
    return !is_secret || (owner && *owner == Value(caller.uid));
  }
  // Returns whether a field was removed; admins keep every field.
  bool redact(const Caller& caller, std::string_view, Map& fields) const override {
    if (caller.is_admin) return false;
    return fields.erase("adminOnly") > 0;
  }
};

// Records each frame sent to a WebSocket output so a test can wait for the nth one; the other
// WsOutput calls do nothing.
class FrameRecorder : public WsOutput {
 public:
  void send(std::string text) override {
    std::lock_guard lock(mu);
    frames.push_back(std::move(text));
    cv.notify_all();
  }
  void close(std::string) override {}
  void set_message_limit(size_t) override {}
  void resume_reading() override {}
  // Blocks until at least index+1 frames have arrived; there is no timeout, so a frame that never
  // comes hangs the test.
  std::string wait_frame(size_t index) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return frames.size() > index; });
    return frames[index];
  }
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> frames;
};

class ClientApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named after the process id and the test name, so concurrent runs and tests
    // never share a store; it is wiped first so every test starts empty.
    dir_ = fs::temp_directory_path() / ("uvo-client-api-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    auto store = testing::open_test_store(dir_.string(), {});
    ASSERT_TRUE(store.ok()) << store.status().message;
    store_ = std::move(store.value());
    engine_ = std::make_unique<QueryEngine>(*store_, "http://console");
    std::vector<Write> writes;
    // Seeds four notes: b (owned by u1) and c (owned by u2) are secret, n runs 1 to 4 to give an
    // order, and each note carries adminOnly so redaction can be seen.
    for (auto [id, secret, owner, n] :
         {std::tuple{"a", false, "u1", 1}, {"b", true, "u1", 2}, {"c", true, "u2", 3}, {"d", false, "u2", 4}}) {
      Write w;
      w.path = std::string("notes/") + id;
      w.fields =
          Map{{"secret", Value(secret)}, {"owner", Value(owner)}, {"n", Value(int64_t{n})}, {"adminOnly", Value("x")}};
      writes.push_back(std::move(w));
    }
    ASSERT_TRUE(store_->commit(std::move(writes)).ok());
  }
  void TearDown() override {
    engine_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }
  // A promise turns the callback answer into a blocking result even when it arrives on another
  // thread; capturing p by reference holds because get() waits for it.
  Result<json::value> call(ClientApi& api, const std::string& text, const Caller& caller) {
    auto request = decode_request_text(text);
    EXPECT_TRUE(request.ok()) << request.status().message;
    std::promise<Result<json::value>> p;
    api.handle(request.value(), caller, [&](Result<json::value> r) { p.set_value(std::move(r)); });
    return p.get_future().get();
  }
  static Caller user(const char* uid, bool admin = false) {
    Caller c;
    c.signed_in = true;
    c.uid = uid;
    c.is_admin = admin;
    return c;
  }
  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<QueryEngine> engine_;
};

TEST_F(ClientApiTest, DefaultDenyRefusesEveryOperation) {
  // Built with false, the holder keeps DenyAllRules, so even an admin caller is refused every
  // operation.
  RulesHolder rules(false);
  ClientApi api(*store_, *engine_, rules);
  for (const char* text : {R"({"op":"get","path":"notes/a"})", R"({"op":"query","query":{"collection":"notes"}})",
                           R"({"op":"count","query":{"collection":"notes"}})",
                           R"({"op":"commit","writes":[{"op":"set","path":"notes/z","data":{}}]})"}) {
    SCOPED_TRACE(text);
    auto r = call(api, text, user("u1", true));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code, Code::kPermissionDenied);
  }
}

TEST_F(ClientApiTest, QueriesHoldOnlyReadableDocumentsAndLimitCountsThem) {
  RulesHolder rules(false);
  rules.set(std::make_shared<TestRules>());
  ClientApi api(*store_, *engine_, rules);
  struct Case {
    const char* uid;
    const char* query;
    std::vector<std::string> paths;
  };
  // The limit counts only readable documents. u2 ordered by n with limit 2 gets a(1) and c(3),
  // skipping u1's secret b(2). u3 in descending order gets d(4), skips c(3) and b(2), then gets
  // a(1).
  const Case cases[] = {
      {"u1", R"({"op":"query","query":{"collection":"notes"}})", {"notes/a", "notes/b", "notes/d"}},
      {"u2", R"({"op":"query","query":{"collection":"notes"}})", {"notes/a", "notes/c", "notes/d"}},
      {"u2",
       R"({"op":"query","query":{"collection":"notes","orderBy":[{"field":"n"}],"limit":2}})",
       {"notes/a", "notes/c"}},
      {"u3",
       R"({"op":"query","query":{"collection":"notes","orderBy":[{"field":"n","direction":"desc"}],"limit":2}})",
       {"notes/d", "notes/a"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.uid) + " " + c.query);
    auto r = call(api, c.query, user(c.uid));
    ASSERT_TRUE(r.ok()) << r.status().message;
    std::vector<std::string> paths;
    for (auto& d : r->at("documents").as_array()) {
      paths.emplace_back(d.at("path").as_string());
      EXPECT_FALSE(d.at("fields").as_object().contains("adminOnly"));
    }
    EXPECT_EQ(paths, c.paths);
  }
  auto count = call(api, R"({"op":"count","query":{"collection":"notes"}})", user("u3"));
  ASSERT_TRUE(count.ok());
  // u3 can read only a and d, so the count is 2 even though four notes are stored.
  EXPECT_EQ(count->at("count").as_int64(), 2);
  // The collection-level check fails for "blocked" before any document is looked at.
  auto blocked = call(api, R"({"op":"query","query":{"collection":"blocked"}})", user("u1"));
  EXPECT_EQ(blocked.status().code, Code::kPermissionDenied);
  // A single read of a hidden document is refused; the administrator sees every field.
  EXPECT_EQ(call(api, R"({"op":"get","path":"notes/c"})", user("u1")).status().code, Code::kPermissionDenied);
  auto admin = call(api, R"({"op":"get","path":"notes/a"})", user("boss", true));
  ASSERT_TRUE(admin.ok());
  EXPECT_TRUE(admin->at("document").at("fields").as_object().contains("adminOnly"));
  // Writes by a signed-out caller fail as a whole.
  EXPECT_EQ(call(api, R"({"op":"commit","writes":[{"op":"set","path":"notes/z","data":{}}]})", Caller::anonymous())
                .status()
                .code,
            Code::kPermissionDenied);
  EXPECT_TRUE(call(api, R"({"op":"commit","writes":[{"op":"set","path":"notes/z","data":{}}]})", user("u1")).ok());
}

TEST_F(ClientApiTest, LiveResultsAreFilteredAndRedactedToo) {
  RulesHolder rules(false);
  rules.set(std::make_shared<TestRules>());
  LiveQueries live(*store_, *engine_, rules);
  // Store commits feed the live queries. The listener is cleared at the end, before live goes out
  // of scope, so the store never calls into a destroyed object.
  store_->set_change_listener([&](ChangeBatch b) { live.on_changes(std::move(b)); });
  auto out = std::make_shared<FrameRecorder>();
  live.listen(1, out, user("u1"),
              decode_request_text(R"({"op":"listen","target":5,"query":{"collection":"notes"}})").value());
  // Frame 0 is the initial result: u1 sees its own secret b but not u2's secret c.
  std::string initial = out->wait_frame(0);
  EXPECT_NE(initial.find("notes/b"), std::string::npos);
  EXPECT_EQ(initial.find("notes/c"), std::string::npos);
  EXPECT_EQ(initial.find("adminOnly"), std::string::npos);
  // Another user's secret note never reaches u1; a public one does, without the admin field.
  Write hidden;
  hidden.path = "notes/e";
  hidden.fields = Map{{"secret", Value(true)}, {"owner", Value("u2")}};
  // These are two separate commits. Frame 1 is expected to be f, so e's commit must have produced
  // no frame for u1.
  ASSERT_TRUE(store_->commit({hidden}).ok());
  Write shown;
  shown.path = "notes/f";
  shown.fields = Map{{"secret", Value(false)}, {"owner", Value("u2")}, {"adminOnly", Value("x")}};
  ASSERT_TRUE(store_->commit({shown}).ok());
  std::string change = out->wait_frame(1);
  EXPECT_NE(change.find("notes/f"), std::string::npos);
  EXPECT_EQ(change.find("adminOnly"), std::string::npos);
  // sync waits until the live queries have handled every pending change, so the scan below covers
  // every frame that e could have caused.
  std::promise<void> synced;
  live.sync([&] { synced.set_value(); });
  synced.get_future().wait();
  std::lock_guard lock(out->mu);
  for (auto& f : out->frames) EXPECT_EQ(f.find("notes/e"), std::string::npos);
  store_->set_change_listener(nullptr);
}

}  // namespace
}  // namespace uvo::backend
