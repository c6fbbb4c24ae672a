// Live results as connections see them: which listeners a commit reaches (documents moving between the
// values of an equality filter, filters the index cannot use, several changes in one commit), one frame per
// connection, and the ends of listeners and connections.
#include "live_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <random>
#include <set>

#include "index_config.h"
#include "store_testing.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace uvo::backend {
namespace {

// Permits every operation, so what each listener receives depends only on its filters, ordering
// and limit.
class AllowAll : public Rules {
 public:
  bool allow(const Caller&, Operation, std::string_view, const Document*, const Document*) const override {
    return true;
  }
};

// Collects what one connection is sent; send runs on the listener thread while the test thread
// calls take, so both hold mu while touching frames.
class RecordingOutput : public WsOutput {
 public:
  void send(std::string text) override {
    std::lock_guard lock(mu);
    frames.push_back(std::move(text));
  }
  // Closing, message limits and read flow play no part in these tests, so these overrides do
  // nothing.
  void close(std::string) override {}
  void set_message_limit(size_t) override {}
  void resume_reading() override {}
  // Every message received so far, frames of several messages taken apart, then forgotten.
  std::vector<json::object> take() {
    std::lock_guard lock(mu);
    std::vector<json::object> out;
    for (auto& f : frames) {
      json::value v = json::parse(f);
      // A frame holding several messages is an array and a frame holding one is the bare object,
      // so an array of fewer than two fails the expectation.
      if (v.is_array()) {
        EXPECT_GE(v.as_array().size(), 2u) << "a frame of one message is not wrapped in an array";
        for (auto& m : v.as_array()) out.push_back(m.as_object());
      } else {
        out.push_back(v.as_object());
      }
    }
    // frames_seen counts frames rather than messages, so a test can check that one commit reached
    // a connection in exactly one frame.
    frames_seen += frames.size();
    frames.clear();
    return out;
  }
  std::mutex mu;
  std::vector<std::string> frames;
  size_t frames_seen = 0;
};

// Also notes which buffer each frame came in, to tell frames that share their bytes.
class SharingOutput : public RecordingOutput {
 public:
  // The buffer's address is recorded before the text is forwarded, so two connections handed the
  // same shared bytes show the same pointer; the int64_t argument is ignored.
  void send_shared(std::shared_ptr<const std::string> text, int64_t) override {
    buffers.push_back(text.get());
    send(*text);
    kept.push_back(std::move(text));  // no address is reused while the test compares them
  }
  std::vector<const std::string*> buffers;
  std::vector<std::shared_ptr<const std::string>> kept;
};

// "<type> <path>" of each change a snapshot message carries, in order.
std::vector<std::string> changes_of(const json::object& m) {
  // A document message carries "path" and "doc", with doc null when the document is gone, giving
  // "doc p" or "null p". A query message's "changes" entries name their document under doc.path,
  // or under path when they have no doc. For example, {"type":"removed","path":"links/s1"} gives
  // "removed links/s1".
  std::vector<std::string> out;
  if (m.contains("path")) {
    const auto& doc = m.at("doc");
    out.push_back(std::string(doc.is_null() ? "null " : "doc ") + std::string(m.at("path").as_string()));
    return out;
  }
  for (const auto& c : m.at("changes").as_array()) {
    const auto& o = c.as_object();
    std::string path =
        o.contains("doc") ? std::string(o.at("doc").at("path").as_string()) : std::string(o.at("path").as_string());
    out.push_back(std::string(o.at("type").as_string()) + " " + path);
  }
  return out;
}

// Each test gets its own store, a query engine over it, allow-all rules and a LiveQueries fed by
// the store's change listener, so commits reach listeners through the same path the server uses.
class LiveQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Joining the process id and the test name keeps tests from sharing a store directory;
    // remove_all clears anything an earlier run left behind.
    dir_ = fs::temp_directory_path() / ("uvo-live-queries-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // The one composite index covers news filtered by author and ordered by day descending, the
    // shape of the windowed queries below.
    auto composites = parse_index_config(R"({"indexes":[{"collectionGroup":"news","queryScope":"COLLECTION",
        "fields":[{"fieldPath":"author","order":"ASCENDING"},{"fieldPath":"day","order":"DESCENDING"}]}]})");
    ASSERT_TRUE(composites.ok());
    auto store = testing::open_test_store(dir_.string(), composites.value());
    ASSERT_TRUE(store.ok()) << store.status().message;
    store_ = std::move(store.value());
    engine_ = std::make_unique<QueryEngine>(*store_, "http://console");
    rules_.set(std::make_shared<AllowAll>());
    live_ = std::make_unique<LiveQueries>(*store_, *engine_, rules_);
    // The hook is installed last because its lambda dereferences live_ on every commit.
    store_->set_change_listener([this](ChangeBatch b) { live_->on_changes(std::move(b)); });
  }
  void TearDown() override {
    // Unhooking first means no commit calls into a LiveQueries being destroyed; live_ then goes
    // before the engine and store it refers to.
    store_->set_change_listener(nullptr);
    live_.reset();
    engine_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }
  void listen(uint64_t session, const std::shared_ptr<RecordingOutput>& out, int64_t target, const std::string& what) {
    // For example, target 3 with what = "path":"news/d" gives
    // {"op":"listen","target":3,"path":"news/d"}.
    auto request = decode_request_text(R"({"op":"listen","target":)" + std::to_string(target) + "," + what + "}");
    ASSERT_TRUE(request.ok()) << request.status().message;
    // Every listener uses the anonymous caller, so listeners of the same query or document fall
    // into one group even on different connections.
    live_->listen(session, out, Caller::anonymous(), std::move(request.value()));
  }
  static Write set(const std::string& path, Map fields) {
    Write w;
    w.path = path;
    w.fields = std::move(fields);
    return w;
  }
  static Write remove(const std::string& path) {
    Write w;
    w.kind = Write::Kind::kDelete;
    w.path = path;
    return w;
  }
  // An ASSERT in a void helper returns only from the helper, so a failed commit marks the test
  // failed while the caller runs on.
  void commit(std::vector<Write> writes) { ASSERT_TRUE(store_->commit(std::move(writes)).ok()); }
  // Blocks until the listener thread has run every task queued before this one; waiting also keeps
  // done alive until the task has used it.
  void settle() {
    std::promise<void> done;
    live_->sync([&] { done.set_value(); });
    done.get_future().wait();
  }
  // target -> the changes of its messages since the last call.
  static std::map<int64_t, std::vector<std::string>> by_target(const std::vector<json::object>& messages) {
    std::map<int64_t, std::vector<std::string>> out;
    for (const auto& m : messages) {
      EXPECT_EQ(m.at("type").as_string(), "snapshot") << json::serialize(m);
      auto c = changes_of(m);
      auto& v = out[m.at("target").as_int64()];
      v.insert(v.end(), c.begin(), c.end());
    }
    return out;
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<QueryEngine> engine_;
  RulesHolder rules_{false};
  std::unique_ptr<LiveQueries> live_;
};

TEST_F(LiveQueriesTest, EqualityListenersSeeDocumentsEnterAndLeaveTheirValue) {
  commit({set("links/s1", Map{{"teacher", Value("t1")}}), set("links/s2", Map{{"teacher", Value("t2")}})});
  auto out = std::make_shared<RecordingOutput>();
  listen(1, out, 1, R"("query":{"collection":"links","where":[{"field":"teacher","op":"==","value":"t1"}]})");
  listen(1, out, 2, R"("query":{"collection":"links","where":[{"field":"teacher","op":"==","value":"t2"}]})");
  listen(1, out, 3, R"("query":{"collection":"links","where":[{"field":"teacher","op":"==","value":"t3"}]})");
  listen(1, out, 4, R"("query":{"collection":"links"})");
  settle();
  // operator[] yields an empty vector for target 3 whether it got an empty snapshot or none at
  // all.
  auto initial = by_target(out->take());
  EXPECT_EQ(initial[1], std::vector<std::string>{"added links/s1"});
  EXPECT_EQ(initial[2], std::vector<std::string>{"added links/s2"});
  EXPECT_TRUE(initial[3].empty());
  EXPECT_EQ(initial[4].size(), 2u);

  struct Step {
    std::string name;
    std::vector<Write> writes;
    std::map<int64_t, std::vector<std::string>> expected;
  };
  std::vector<Step> steps;
  steps.push_back({"a field the filter does not name changes",
                   {set("links/s1", Map{{"teacher", Value("t1")}, {"n", Value(int64_t{1})}})},
                   {{1, {"modified links/s1"}}, {4, {"modified links/s1"}}}});
  // Moving s1 from t1 to t2 takes it out of target 1, into target 2, and is a modification for the
  // unfiltered target 4.
  steps.push_back({"a document moves from one value to another",
                   {set("links/s1", Map{{"teacher", Value("t2")}})},
                   {{1, {"removed links/s1"}}, {2, {"added links/s1"}}, {4, {"modified links/s1"}}}});
  // The number 2 does not equal the text "t2", so s2 leaves target 2 and matches no equality
  // listener.
  steps.push_back({"the field turns into a number",
                   {set("links/s2", Map{{"teacher", Value(int64_t{2})}})},
                   {{2, {"removed links/s2"}}, {4, {"modified links/s2"}}}});
  steps.push_back({"a new document with a value nobody listened to before",
                   {set("links/s3", Map{{"teacher", Value("t3")}})},
                   {{3, {"added links/s3"}}, {4, {"added links/s3"}}}});
  // Target 3 (t3) gets nothing here; targets 1, 2 and 4 each see their share of the three writes
  // in the order they were written.
  steps.push_back({"several changes in one commit, in commit order",
                   {set("links/s4", Map{{"teacher", Value("t1")}}), remove("links/s1"),
                    set("links/s5", Map{{"teacher", Value("t1")}})},
                   {{1, {"added links/s4", "added links/s5"}},
                    {2, {"removed links/s1"}},
                    {4, {"added links/s4", "removed links/s1", "added links/s5"}}}});
  steps.push_back(
      {"a document without the field", {set("links/s6", Map{{"other", Value("t1")}})}, {{4, {"added links/s6"}}}});
  // A write to another collection reaches no listener, so the frame count below must stay at zero.
  steps.push_back({"another collection", {set("other/s1", Map{{"teacher", Value("t1")}})}, {}});
  for (auto& step : steps) {
    // take adds to frames_seen, so the difference after the commit is the number of frames this
    // commit produced.
    size_t frames_before = out->frames_seen;
    commit(std::move(step.writes));
    settle();
    auto got = out->take();
    EXPECT_EQ(by_target(got), step.expected) << step.name;
    // Everything one commit brings one connection arrives in one frame.
    EXPECT_EQ(out->frames_seen - frames_before, step.expected.empty() ? 0u : 1u) << step.name;
  }
}

TEST_F(LiveQueriesTest, ListenersThatMissedChangesReadAfreshAndGetWhatChanged) {
  commit({set("news/a", Map{{"author", Value("x")}, {"day", Value(int64_t{1})}}),
          set("news/b", Map{{"author", Value("x")}, {"day", Value(int64_t{2})}}),
          set("news/c", Map{{"author", Value("y")}, {"day", Value(int64_t{3})}})});
  auto out = std::make_shared<RecordingOutput>();
  listen(1, out, 1, R"("query":{"collection":"news","where":[{"field":"author","op":"==","value":"x"}]})");
  listen(1, out, 2, R"("path":"news/c")");
  listen(1, out, 3, R"("path":"news/d")");
  listen(1, out, 4, R"("query":{"collection":"news","orderBy":[{"field":"day","direction":"desc"}],"limit":2})");
  listen(1, out, 5, R"("path":"news/b")");
  settle();
  (void)out->take();

  // Changes the live queries never hear of: one modified, one removed, one entering, one created.
  store_->set_change_listener(nullptr);
  // Window trace for target 4 (newest two by day): before, c(3) and b(2); a moves to day 9 and c
  // goes, leaving a(9) and b(2), while d(0) stays outside. For target 1, a is modified and d with
  // author x is added; target 5 (news/b) sees nothing.
  commit({set("news/a", Map{{"author", Value("x")}, {"day", Value(int64_t{9})}}), remove("news/c"),
          set("news/d", Map{{"author", Value("x")}, {"day", Value(int64_t{0})}})});
  settle();
  // With the hook removed, nothing reaches the live queries and nothing is sent.
  EXPECT_TRUE(out->take().empty());

  const size_t frames_before = out->frames_seen;
  live_->resync();
  settle();
  auto got = by_target(out->take());
  std::map<int64_t, std::vector<std::string>> expected{
      {1, {"modified news/a", "added news/d"}},
      {2, {"null news/c"}},
      {3, {"doc news/d"}},
      {4, {"added news/a", "removed news/c"}},
  };
  EXPECT_EQ(got, expected);
  // Everything the rerun found, across four targets, reaches the connection in one frame.
  EXPECT_EQ(out->frames_seen - frames_before, 1u);

  // Nothing changed since: reading afresh again sends nothing.
  live_->resync();
  settle();
  EXPECT_TRUE(out->take().empty());
}

TEST_F(LiveQueriesTest, NonTextEqualitiesAndOtherFiltersStillMatch) {
  commit({set("songs/a", Map{{"rank", Value(int64_t{1})}, {"done", Value(true)}, {"status", Value("x")}})});
  auto out = std::make_shared<RecordingOutput>();
  // These filters compare a number, a boolean or an in list, so only the collection, not a text
  // equality value, can lead a commit to their groups, and they must still match.
  listen(1, out, 1, R"("query":{"collection":"songs","where":[{"field":"rank","op":"==","value":1}]})");
  listen(1, out, 2, R"("query":{"collection":"songs","where":[{"field":"done","op":"==","value":true}]})");
  listen(1, out, 3, R"("query":{"collection":"songs","where":[{"field":"status","op":"in","value":["x","y"]}]})");
  listen(
      1, out, 4,
      R"("query":{"collection":"songs","where":[{"field":"rank","op":"==","value":1},{"field":"status","op":"==","value":"y"}]})");
  settle();
  auto initial = by_target(out->take());
  EXPECT_EQ(initial[1], std::vector<std::string>{"added songs/a"});
  EXPECT_EQ(initial[2], std::vector<std::string>{"added songs/a"});
  EXPECT_EQ(initial[3], std::vector<std::string>{"added songs/a"});
  EXPECT_TRUE(initial[4].empty());
  // rank becomes the double 1.0, which equals the integer 1, so target 1 sees a modification
  // rather than a removal; status y lets the document enter target 4.
  commit({set("songs/a", Map{{"rank", Value(1.0)}, {"done", Value(true)}, {"status", Value("y")}})});
  settle();
  auto moved = by_target(out->take());
  EXPECT_EQ(moved[1], std::vector<std::string>{"modified songs/a"});  // 1.0 == 1
  EXPECT_EQ(moved[2], std::vector<std::string>{"modified songs/a"});
  EXPECT_EQ(moved[3], std::vector<std::string>{"modified songs/a"});
  EXPECT_EQ(moved[4], std::vector<std::string>{"added songs/a"});
}

TEST_F(LiveQueriesTest, ConnectionsGetTheirOwnFramesAndEndedListenersNoneAtAll) {
  auto a = std::make_shared<RecordingOutput>();
  auto b = std::make_shared<RecordingOutput>();
  const std::string mine = R"("query":{"collection":"news","where":[{"field":"author","op":"==","value":"t1"}],)"
                           R"("orderBy":[{"field":"day","direction":"desc"}],"limit":2})";
  listen(1, a, 1, mine);
  listen(1, a, 2, R"("path":"news/n1")");
  // Connection 2 listens to the same query as connection 1, both as the anonymous caller, so one
  // group serves both.
  listen(2, b, 1, mine);
  settle();
  for (const auto& m : a->take()) EXPECT_EQ(m.at("type").as_string(), "snapshot") << json::serialize(m);
  b->take();
  // size counts listeners, not groups: three, although two of them share a group.
  EXPECT_EQ(live_->size(), 3u);
  commit({set("news/n1", Map{{"author", Value("t1")}, {"day", Value(int64_t{1})}})});
  settle();
  auto to_a = by_target(a->take());
  auto to_b = by_target(b->take());
  EXPECT_EQ(to_a[1], std::vector<std::string>{"added news/n1"});
  EXPECT_EQ(to_a[2], std::vector<std::string>{"doc news/n1"});
  EXPECT_EQ(to_b[1], std::vector<std::string>{"added news/n1"});
  // A limit window: the newest two; an older entry does not enter it, a newer one pushes the oldest out.
  commit({set("news/n2", Map{{"author", Value("t1")}, {"day", Value(int64_t{2})}})});
  commit({set("news/n0", Map{{"author", Value("t1")}, {"day", Value(int64_t{0})}})});
  commit({set("news/n3", Map{{"author", Value("t1")}, {"day", Value(int64_t{3})}})});
  settle();
  // The window may be read again after each commit or once after the last (the commits are in flight
  // together): either way n2 and n3 enter it, n1 leaves it, and n0 never shows.
  auto window_changes = by_target(b->take())[1];
  std::sort(window_changes.begin(), window_changes.end());
  EXPECT_EQ(window_changes, (std::vector<std::string>{"added news/n2", "added news/n3", "removed news/n1"}));
  a->take();
  // Connection 1 keeps only target 1 and connection 2 is gone, so one listener remains; the window
  // group survives because it still has it.
  live_->unlisten(1, 2);
  live_->drop_session(2);
  settle();
  EXPECT_EQ(live_->size(), 1u);
  // The window holds {n3, n2}: removing n1, already outside it, changes nothing for it, while n4
  // (day 4) enters and pushes n2 out.
  commit({remove("news/n1"), set("news/n4", Map{{"author", Value("t1")}, {"day", Value(int64_t{4})}})});
  settle();
  EXPECT_EQ(by_target(a->take()),
            (std::map<int64_t, std::vector<std::string>>{{1, {"added news/n4", "removed news/n2"}}}));
  EXPECT_TRUE(b->take().empty());
  // A listener id taken twice is refused; the first keeps working.
  listen(1, a, 1, R"("path":"news/n4")");
  settle();
  auto refused = a->take();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].at("type").as_string(), "error");
  live_->drop_session(1);
  settle();
  EXPECT_EQ(live_->size(), 0u);
}

TEST_F(LiveQueriesTest, ConnectionsWithTheSameMessagesShareOneFrameAndTheOthersGetTheirOwn) {
  // a and b: the same listeners under the same targets; c: the same listeners under other targets;
  // d: one of them only; e: the same targets as a, listened to in the other order.
  std::map<std::string, std::shared_ptr<SharingOutput>> out;
  for (const char* name : {"a", "b", "c", "d", "e"}) out[name] = std::make_shared<SharingOutput>();
  const std::string all = R"("query":{"collection":"links"})";
  const std::string one = R"("path":"links/x")";
  listen(1, out["a"], 1, all);
  listen(1, out["a"], 2, one);
  listen(2, out["b"], 1, all);
  listen(2, out["b"], 2, one);
  listen(3, out["c"], 7, all);
  listen(3, out["c"], 2, one);
  listen(4, out["d"], 1, all);
  listen(5, out["e"], 2, one);
  listen(5, out["e"], 1, all);
  settle();
  for (auto& [name, o] : out) {
    o->take();
    o->buffers.clear();
  }
  // One commit touches both the whole-collection group and the links/x document group.
  commit({set("links/x", Map{{"teacher", Value("t1")}})});
  settle();
  std::map<std::string, std::string> frames;
  for (auto& [name, o] : out) {
    ASSERT_EQ(o->frames.size(), 1u) << name;
    ASSERT_EQ(o->buffers.size(), 1u) << name;
    frames[name] = o->frames[0];
  }
  // Equal pointers show that a and b were handed the same buffer, not only equal text.
  EXPECT_EQ(out["a"]->buffers[0], out["b"]->buffers[0]);
  EXPECT_EQ(frames["a"], frames["b"]);
  // The same messages in the same order: a connection's messages go in the order the commit touches groups.
  EXPECT_EQ(out["a"]->buffers[0], out["e"]->buffers[0]);
  EXPECT_EQ(frames["a"], frames["e"]);
  // c differs from a by target 7; d has a single message, so its frame is the bare object rather
  // than an array.
  for (const char* other : {"c", "d"}) EXPECT_NE(out["a"]->buffers[0], out[other]->buffers[0]) << other;
  using Seen = std::map<int64_t, std::vector<std::string>>;
  EXPECT_EQ(by_target(out["a"]->take()), (Seen{{1, {"added links/x"}}, {2, {"doc links/x"}}}));
  EXPECT_EQ(by_target(out["b"]->take()), (Seen{{1, {"added links/x"}}, {2, {"doc links/x"}}}));
  EXPECT_EQ(by_target(out["c"]->take()), (Seen{{7, {"added links/x"}}, {2, {"doc links/x"}}}));
  EXPECT_EQ(by_target(out["d"]->take()), (Seen{{1, {"added links/x"}}}));  // one message, no array around it
  EXPECT_EQ(by_target(out["e"]->take()), (Seen{{1, {"added links/x"}}, {2, {"doc links/x"}}}));

  // The next commit builds its frames afresh: nothing of the last one's is sent again.
  commit({set("links/x", Map{{"teacher", Value("t2")}})});
  settle();
  EXPECT_EQ(by_target(out["d"]->take()), (Seen{{1, {"modified links/x"}}}));
  EXPECT_EQ(by_target(out["c"]->take()), (Seen{{7, {"modified links/x"}}, {2, {"doc links/x"}}}));
}

// Windowed listeners kept up to date change by change: through a long run of random commits (documents
// entering, moving inside, leaving and pushing others out of the window, ties broken by the document id,
// several changes in one commit, documents without the ordered field) each listener's result, as its
// messages build it, stays what the query returns from the store, and every message fits what it held.
TEST_F(LiveQueriesTest, WindowsStayTheQueryResultThroughRandomCommits) {
  const std::vector<std::string> queries = {
      R"("query":{"collection":"news","where":[{"field":"author","op":"==","value":"t1"}],)"
      R"("orderBy":[{"field":"day","direction":"desc"}],"limit":3})",
      R"("query":{"collection":"news","orderBy":[{"field":"day","direction":"desc"}],"limit":2})",
      R"("query":{"collection":"news","orderBy":[{"field":"day","direction":"asc"}],"limit":3})",
      R"("query":{"collection":"news","orderBy":[{"field":"day","direction":"desc"}],"limit":1})",
      R"("query":{"collection":"news","where":[{"field":"author","op":"==","value":"t2"}],)"
      R"("orderBy":[{"field":"day","direction":"desc"}],"limit":4})",
  };
  // A fixed seed makes the commit sequence repeat from run to run, so a failure reproduces.
  std::mt19937 random(20261217);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Twelve paths and a one-in-six chance of deletion; the rest set author t1 or t2, and seven in
  // eight also get a day from 0 to 5, so ties on day are frequent and some documents lack the
  // ordered field.
  auto write = [&] {
    const std::string path = "news/n" + std::to_string(pick(12));
    if (pick(6) == 0) return remove(path);
    Map fields{{"author", Value(pick(2) ? "t1" : "t2")}};
    if (pick(8) != 0) fields["day"] = Value(int64_t{pick(6)});
    return set(path, std::move(fields));
  };
  // Six commits before listening give the first results something to hold.
  for (int i = 0; i < 6; ++i) commit({write()});
  auto out = std::make_shared<RecordingOutput>();
  for (size_t t = 0; t < queries.size(); ++t) listen(1, out, static_cast<int64_t>(t + 1), queries[t]);
  settle();
  // held is the set each target's messages have built so far, compared after every commit with a
  // fresh run of the query.
  std::map<int64_t, std::set<std::string>> held;
  auto follow = [&](const std::string& when) {
    // Each message must fit what its target held: adding a path already held, or modifying or
    // removing one not held, fails.
    for (const auto& m : out->take()) {
      ASSERT_EQ(m.at("type").as_string(), "snapshot") << json::serialize(m);
      auto& mine = held[m.at("target").as_int64()];
      for (const auto& change : changes_of(m)) {
        const std::string type = change.substr(0, change.find(' '));
        const std::string path = change.substr(change.find(' ') + 1);
        if (type == "added") {
          EXPECT_TRUE(mine.insert(path).second) << when << ": added twice " << path;
        } else if (type == "modified") {
          EXPECT_TRUE(mine.count(path)) << when << ": modified but not held " << path;
        } else {
          EXPECT_EQ(mine.erase(path), 1u) << when << ": removed but not held " << path;
        }
      }
    }
    for (size_t t = 0; t < queries.size(); ++t) {
      // The target number is irrelevant here; the request is decoded only to get its query, which
      // is run directly against the store.
      auto request = decode_request_text(R"({"op":"listen","target":1,)" + queries[t] + "}");
      ASSERT_TRUE(request.ok());
      auto docs = engine_->run(*request.value().query);
      ASSERT_TRUE(docs.ok()) << docs.status().message;
      std::set<std::string> expected;
      for (const auto& d : docs.value()) expected.insert(d.path);
      EXPECT_EQ(held[static_cast<int64_t>(t + 1)], expected) << when << ", query " << t + 1;
    }
  };
  follow("the first results");
  // Stopping at the first failure keeps one divergence from being reported again after every later
  // commit.
  for (int step = 0; step < 300 && !::testing::Test::HasFailure(); ++step) {
    std::vector<Write> writes;
    const int n = 1 + pick(3);
    for (int i = 0; i < n; ++i) writes.push_back(write());
    // One commit may write a document only once.
    std::sort(writes.begin(), writes.end(), [](const Write& a, const Write& b) { return a.path < b.path; });
    writes.erase(
        std::unique(writes.begin(), writes.end(), [](const Write& a, const Write& b) { return a.path == b.path; }),
        writes.end());
    std::shuffle(writes.begin(), writes.end(), random);
    commit(std::move(writes));
    settle();
    follow("after commit " + std::to_string(step));
  }
}

}  // namespace
}  // namespace uvo::backend
