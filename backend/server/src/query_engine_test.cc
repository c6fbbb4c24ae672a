/*
 * Exercises QueryEngine against a store opened in its own temporary directory, with declared
 * composite indexes and field overrides, and seeded with six "items" documents plus one "other"
 * document. The fixture builds the store first and then the engine over it, and tears them down in
 * reverse. Each test runs queries through the ids helper and compares the returned document ids.
 * The tests cover the filter operators and ordering, composite and merged scans, readability
 * filtering, errors for missing indexes and field overrides, rejected queries, and index upkeep
 * after updates and deletes. The last tests cover store commits: transaction retries, concurrent
 * commits and stale transaction writes.
 */
#include "query_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "client_api.h"
#include "index_config.h"
#include "store_testing.h"

namespace fs = std::filesystem;

namespace uvo::backend {
namespace {

// Both helpers build one-segment field paths; nested paths such as prefs.theme are written out as
// Filter or OrderBy with several segments.
Filter where(const char* field, FilterOp op, Value v) { return Filter{{field}, op, std::move(v)}; }
OrderBy by(const char* field, bool desc = false) { return OrderBy{{field}, desc}; }

class QueryEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent test processes and separate tests from
    // sharing a directory; remove_all then clears anything left by an earlier run that stopped
    // early.
    dir_ = fs::temp_directory_path() / ("uvo-query-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // Declares composites items(kind asc, n desc), items(tags contains, n asc) and ledgers(owner
    // asc, prefs.size desc). The ledgers overrides leave history and prefs with no single-field
    // indexes, keep ascending for prefs.theme, and keep only contains for tags; the field-override
    // test depends on exactly these.
    auto composites = parse_index_config(R"({"indexes":[
      {"collectionGroup":"items","queryScope":"COLLECTION","fields":[{"fieldPath":"kind","order":"ASCENDING"},{"fieldPath":"n","order":"DESCENDING"}]},
      {"collectionGroup":"items","queryScope":"COLLECTION","fields":[{"fieldPath":"tags","arrayConfig":"CONTAINS"},{"fieldPath":"n","order":"ASCENDING"}]},
      {"collectionGroup":"ledgers","queryScope":"COLLECTION","fields":[{"fieldPath":"owner","order":"ASCENDING"},{"fieldPath":"prefs.size","order":"DESCENDING"}]}],
      "fieldOverrides":[
      {"collectionGroup":"ledgers","fieldPath":"history","indexes":[]},
      {"collectionGroup":"ledgers","fieldPath":"prefs","indexes":[]},
      {"collectionGroup":"ledgers","fieldPath":"prefs.theme","indexes":[{"order":"ASCENDING","queryScope":"COLLECTION"}]},
      {"collectionGroup":"ledgers","fieldPath":"tags","indexes":[{"arrayConfig":"CONTAINS","queryScope":"COLLECTION"}]}]})");
    ASSERT_TRUE(composites.ok()) << composites.status().message;
    auto store = testing::open_test_store(dir_.string(), composites.value());
    ASSERT_TRUE(store.ok()) << store.status().message;
    store_ = std::move(store.value());
    engine_ = std::make_unique<QueryEngine>(*store_, "http://console");
    // items: id -> kind, n, tags
    struct Row {
      const char* id;
      const char* kind;
      Value n;
      Array tags;
    };
    // The n values mix int, double, string and null, and c and f have empty tags, so the cases can
    // check ordering and matching across value types.
    std::vector<Row> rows = {
        {"a", "x", Value(int64_t{1}), {Value("red")}},
        {"b", "y", Value(int64_t{5}), {Value("red"), Value("blue")}},
        {"c", "x", Value(3.5), {}},
        {"d", "x", Value(int64_t{7}), {Value("blue")}},
        {"e", "z", Value("text"), {Value("green")}},
        {"f", "y", Value(Null{}), {}},
    };
    std::vector<Write> writes;
    for (auto& r : rows) {
      Write w;
      w.path = std::string("items/") + r.id;
      w.fields = Map{{"kind", Value(r.kind)}, {"n", r.n}, {"tags", Value(r.tags)}};
      writes.push_back(std::move(w));
    }
    // Same fields as items/a but in another collection, so a query on items must not return it.
    Write other;
    other.path = "other/a";
    other.fields = Map{{"kind", Value("x")}, {"n", Value(int64_t{1})}};
    writes.push_back(other);
    ASSERT_TRUE(store_->commit(std::move(writes)).ok());
  }
  // The engine holds a reference to the store, so it is released first.
  void TearDown() override {
    engine_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }
  // Reduces each result path to its last segment, so items/a becomes "a". On a failed run it
  // records the failure and returns an empty list, so the caller's comparison fails too.
  std::vector<std::string> ids(const Query& q) {
    auto r = engine_->run(q);
    EXPECT_TRUE(r.ok()) << r.status().message;
    std::vector<std::string> out;
    if (r.ok()) {
      for (auto& d : r.value()) out.push_back(d.path.substr(d.path.rfind('/') + 1));
    }
    return out;
  }
  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<QueryEngine> engine_;
};

// Worked cases: kind != x yields b, f (both y) before e (z), so the field orders the results
// before the id. n < 5 yields a(1) and c(3.5), but not e's string or f's null. n <= 5.0 matches
// b's integer 5. In the in case ordered by n descending, the result is d7, b5, c3.5, a1 and then
// f, because null sorts last there.
TEST_F(QueryEngineTest, AnswersEveryOperatorFromIndexes) {
  struct Case {
    const char* name;
    Query query;
    std::vector<std::string> expected;
  };
  Array xy{Value("x"), Value("y")};
  const std::vector<Case> cases = {
      {"all in id order", {"items", {}, {}, {}}, {"a", "b", "c", "d", "e", "f"}},
      {"==", {"items", {where("kind", FilterOp::kEq, Value("x"))}, {}, {}}, {"a", "c", "d"}},
      {"== null", {"items", {where("n", FilterOp::kEq, Value(Null{}))}, {}, {}}, {"f"}},
      {"!= orders by the field", {"items", {where("kind", FilterOp::kNe, Value("x"))}, {}, {}}, {"b", "f", "e"}},
      {"< numbers only", {"items", {where("n", FilterOp::kLt, Value(int64_t{5}))}, {}, {}}, {"a", "c"}},
      {"<= mixes int and double", {"items", {where("n", FilterOp::kLe, Value(5.0))}, {}, {}}, {"a", "c", "b"}},
      {"> desc", {"items", {where("n", FilterOp::kGt, Value(int64_t{1}))}, {by("n", true)}, {}}, {"d", "b", "c"}},
      {">= strings only", {"items", {where("n", FilterOp::kGe, Value(""))}, {}, {}}, {"e"}},
      {"range on both sides",
       {"items", {where("n", FilterOp::kGt, Value(int64_t{1})), where("n", FilterOp::kLt, Value(int64_t{7}))}, {}, {}},
       {"c", "b"}},
      {"in", {"items", {where("kind", FilterOp::kIn, Value(Array{Value("y"), Value("z")}))}, {}, {}}, {"b", "e", "f"}},
      {"not-in", {"items", {where("kind", FilterOp::kNotIn, Value(xy))}, {}, {}}, {"e"}},
      {"array-contains", {"items", {where("tags", FilterOp::kArrayContains, Value("red"))}, {}, {}}, {"a", "b"}},
      {"array-contains-any",
       {"items", {where("tags", FilterOp::kArrayContainsAny, Value(Array{Value("blue"), Value("green")}))}, {}, {}},
       {"b", "d", "e"}},
      {"equalities merged from single-field indexes",
       {"items",
        {where("kind", FilterOp::kEq, Value("x")), where("tags", FilterOp::kArrayContains, Value("blue"))},
        {},
        {}},
       {"d"}},
      {"composite: == then order desc",
       {"items", {where("kind", FilterOp::kEq, Value("x"))}, {by("n", true)}, {}},
       {"d", "c", "a"}},
      {"composite read backwards",
       {"items", {where("kind", FilterOp::kEq, Value("x"))}, {by("n")}, {}},
       {"a", "c", "d"}},
      {"composite with a range",
       {"items",
        {where("kind", FilterOp::kEq, Value("x")), where("n", FilterOp::kGe, Value(int64_t{3}))},
        {by("n", true)},
        {}},
       {"d", "c"}},
      {"composite with in",
       {"items", {where("kind", FilterOp::kIn, Value(xy))}, {by("n", true)}, {}},
       {"d", "b", "c", "a", "f"}},
      {"composite with in and limit",
       {"items", {where("kind", FilterOp::kIn, Value(xy))}, {by("n", true)}, 2},
       {"d", "b"}},
      {"composite with array-contains",
       {"items", {where("tags", FilterOp::kArrayContains, Value("blue"))}, {by("n")}, {}},
       {"b", "d"}},
      {"order by id desc", {"items", {}, {OrderBy{document_id_path(), true}}, 2}, {"f", "e"}},
      {"limit on a single-field order", {"items", {}, {by("n")}, 3}, {"f", "a", "c"}},
      {"other collections are apart", {"other", {where("kind", FilterOp::kEq, Value("x"))}, {}, {}}, {"a"}},
  };
  // SCOPED_TRACE labels any failure with the case name, since all cases share one loop.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(c.query), c.expected);
  }
}

TEST_F(QueryEngineTest, CountsAndRespectsReadability) {
  Query q{"items", {where("kind", FilterOp::kEq, Value("x"))}, {}, {}};
  // kind == x matches a, c and d.
  auto n = engine_->count(q);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 3);
  // A limit counts only the documents that may be read.
  Query limited{"items", {}, {by("n")}, 2};
  // Ordered by n, the first two would be f(null) and a(1). With items/a unreadable, the scan goes
  // on past it and fills the limit with c(3.5).
  auto r = engine_->run(limited, [](const Document& d) { return d.path != "items/a"; });
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(r.value()[0].path, "items/f");
  EXPECT_EQ(r.value()[1].path, "items/c");
}

TEST_F(QueryEngineTest, MissingCompositeIndexNamesTheIndex) {
  // An equality on kind with an order on tags needs a (kind, tags) composite, which the config
  // does not declare.
  Query q{"items", {where("kind", FilterOp::kEq, Value("x"))}, {by("tags")}, {}};
  auto r = engine_->run(q);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kFailedPrecondition);
  // The link starts with the console address given to the engine's constructor, and the message
  // names the needed field as JSON.
  EXPECT_NE(r.status().message.find("Visit http://console?create_composite="), std::string::npos);
  EXPECT_NE(r.status().message.find("\"fieldPath\":\"tags\""), std::string::npos);
}

// Fields whose single-field index a field override switches off: the queries that would read it are refused
// as a missing index is, everything else is answered as before (composite indexes included).
TEST_F(QueryEngineTest, FieldOverridesSwitchOffSingleFieldIndexes) {
  // A subcollection path whose last segment, ledgers, is the collection group the overrides in
  // SetUp name.
  const std::string ledgers = "accounts/a1/ledgers";
  auto ledger = [&](const char* id, const char* owner, int64_t n, Array history, const char* theme, int64_t size,
                    Array tags) {
    Write w;
    w.path = ledgers + "/" + id;
    w.fields = Map{{"owner", Value(owner)},
                   {"n", Value(n)},
                   {"history", Value(std::move(history))},
                   {"prefs", Value(Map{{"theme", Value(theme)}, {"size", Value(size)}})},
                   {"tags", Value(std::move(tags))}};
    return w;
  };
  const Value entry(Map{{"id", Value("e1")}});
  ASSERT_TRUE(store_
                  ->commit({ledger("l1", "ann", 1, Array{entry}, "dark", 2, Array{Value("a")}),
                            ledger("l2", "bob", 2, Array{}, "light", 1, Array{Value("a"), Value("b")}),
                            ledger("l3", "ann", 3, Array{entry}, "light", 5, Array{})})
                  .ok());
  struct Answered {
    const char* name;
    Query query;
    std::vector<std::string> expected;
  };
  // prefs.theme has its own override that keeps an ascending index, although its parent prefs has
  // none. The composite over prefs.size still answers. The items collection group is unaffected by
  // the ledgers override on tags.
  const std::vector<Answered> answered = {
      {"a field without override", {ledgers, {where("owner", FilterOp::kEq, Value("ann"))}, {}, {}}, {"l1", "l3"}},
      {"a nested override keeps its field",
       {ledgers, {Filter{{"prefs", "theme"}, FilterOp::kEq, Value("light")}}, {}, {}},
       {"l2", "l3"}},
      {"contains kept", {ledgers, {where("tags", FilterOp::kArrayContains, Value("b"))}, {}, {}}, {"l2"}},
      {"order by a field without override", {ledgers, {}, {by("n", true)}, {}}, {"l3", "l2", "l1"}},
      {"a composite over an overridden field",
       {ledgers, {where("owner", FilterOp::kEq, Value("ann"))}, {OrderBy{{"prefs", "size"}, true}}, {}},
       {"l3", "l1"}},
      {"the same field in another collection group",
       {"items", {where("tags", FilterOp::kArrayContains, Value("red"))}, {}, {}},
       {"a", "b"}},
  };
  for (const auto& c : answered) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(c.query), c.expected);
  }
  struct Refused {
    const char* name;
    Query query;
    const char* field;
  };
  // prefs.size has no override of its own and inherits the empty list from prefs, so its range
  // filter is refused. tags keeps only contains, so ordering by it is refused. A merge of
  // equalities is refused if any one field lacks an index.
  const std::vector<Refused> refused = {
      {"array-contains on a field without indexes",
       {ledgers, {where("history", FilterOp::kArrayContains, entry)}, {}, {}},
       "history"},
      {"equality on a field without indexes",
       {ledgers, {where("history", FilterOp::kEq, Value(Array{}))}, {}, {}},
       "history"},
      {"order by a field without indexes", {ledgers, {}, {by("history")}, {}}, "history"},
      {"range on a field under an override",
       {ledgers, {Filter{{"prefs", "size"}, FilterOp::kGt, Value(int64_t{1})}}, {}, {}},
       "prefs.size"},
      {"equality on a map without indexes", {ledgers, {where("prefs", FilterOp::kEq, Value(Map{}))}, {}, {}}, "prefs"},
      {"order by a field that keeps only contains", {ledgers, {}, {by("tags")}, {}}, "tags"},
      {"one of merged equalities without indexes",
       {ledgers,
        {where("owner", FilterOp::kEq, Value("ann")), where("history", FilterOp::kArrayContains, entry)},
        {},
        {}},
       "history"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto r = engine_->run(c.query);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code, Code::kFailedPrecondition) << r.status().message;
    // Refusals caused by overrides link to create_exemption, unlike the create_composite link for
    // missing composites.
    EXPECT_NE(r.status().message.find("The query requires an index. Visit http://console?create_exemption="),
              std::string::npos)
        << r.status().message;
    EXPECT_NE(r.status().message.find(std::string("\"fieldPath\":\"") + c.field + "\""), std::string::npos)
        << r.status().message;
    // count applies the same index check as run.
    EXPECT_EQ(engine_->count(c.query).status().code, Code::kFailedPrecondition);
  }
}

TEST_F(QueryEngineTest, RejectsMalformedQueries) {
  // Rejected in turn: a path with an even number of segments (a document, not a collection),
  // inequalities on two fields, a first order field other than the inequality field, an empty in
  // list, and in combined with array-contains-any. All of these are invalid-argument, not
  // failed-precondition.
  const std::vector<Query> bad = {
      {"items/a", {}, {}, {}},
      {"items", {where("a", FilterOp::kGt, Value(int64_t{1})), where("b", FilterOp::kLt, Value(int64_t{1}))}, {}, {}},
      {"items", {where("n", FilterOp::kGt, Value(int64_t{1}))}, {by("kind")}, {}},
      {"items", {where("kind", FilterOp::kIn, Value(Array{}))}, {}, {}},
      {"items",
       {where("kind", FilterOp::kIn, Value(Array{Value("x")})),
        where("tags", FilterOp::kArrayContainsAny, Value(Array{Value("x")}))},
       {},
       {}},
  };
  for (auto& q : bad) {
    auto r = engine_->run(q);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code, Code::kInvalidArgument) << r.status().message;
  }
}

TEST_F(QueryEngineTest, IndexesFollowUpdatesAndDeletes) {
  Write w;
  // A merge update masked to kind changes only kind, so a keeps n=1 and its tags.
  w.kind = Write::Kind::kUpdate;
  w.path = "items/a";
  w.merge = true;
  w.mask = {{"kind"}};
  w.fields = Map{{"kind", Value("y")}};
  Write del;
  del.kind = Write::Kind::kDelete;
  del.path = "items/d";
  ASSERT_TRUE(store_->commit({w, del}).ok());
  // With a moved to y and d deleted, only c is left with kind x.
  EXPECT_EQ(ids(Query{"items", {where("kind", FilterOp::kEq, Value("x"))}, {}, {}}), (std::vector<std::string>{"c"}));
  // With kind y ordered by n descending, the result is b(5), a(1) and then f(null).
  EXPECT_EQ(ids(Query{"items", {where("kind", FilterOp::kEq, Value("y"))}, {by("n", true)}, {}}),
            (std::vector<std::string>{"b", "a", "f"}));
}

TEST_F(QueryEngineTest, ServerTransactionsRetryWhenTheirReadsChange) {
  ServerDatabase server_db(*store_, *engine_);
  // Calls go through the Database base interface rather than ServerDatabase directly.
  Database& db = server_db;  // as server code sees it
  int attempts = 0;
  auto r = db.run_transaction([&](TransactionReader& tx) -> Result<std::vector<Write>> {
    ++attempts;
    auto doc = tx.get("items/a");
    if (!doc.ok()) return doc.status();
    // Only the first attempt writes, so the retry commits cleanly and attempts ends at 2.
    if (attempts == 1) {
      // Someone else writes the document between our read and our commit.
      Write other;
      other.kind = Write::Kind::kUpdate;
      other.path = "items/a";
      other.merge = true;
      other.transforms.push_back(FieldTransform{{"n"}, TransformKind::kIncrement, Value(int64_t{10})});
      EXPECT_TRUE(store_->commit({other}).ok());
    }
    Write mine;
    mine.kind = Write::Kind::kUpdate;
    mine.path = "items/a";
    mine.merge = true;
    mine.transforms.push_back(FieldTransform{{"n"}, TransformKind::kIncrement, Value(int64_t{100})});
    return std::vector<Write>{mine};
  });
  ASSERT_TRUE(r.ok()) << r.status().message;
  EXPECT_EQ(attempts, 2);
  auto doc = db.get("items/a");
  ASSERT_TRUE(doc.ok() && doc.value());
  // The result is 1 from the seed, plus 10 from the interfering commit, plus 100 from the retried
  // transaction, which gives 111.
  EXPECT_EQ(compare(*lookup(doc.value()->fields, {"n"}), Value(int64_t{111})), 0);
}

TEST_F(QueryEngineTest, ConcurrentCommitsAreGroupedAndAllDurable) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  // 8 threads each commit 50 documents with distinct paths, 400 in all; every commit must succeed
  // and the count must see all of them.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        Write w;
        w.path = "bulk/t" + std::to_string(t) + "-" + std::to_string(i);
        w.fields = Map{{"i", Value(int64_t{i})}};
        if (store_->commit({w}).ok()) ++ok;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), 400);
  auto n = engine_->count(Query{"bulk", {}, {}, {}});
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 400);
}

// A transaction's update of a document deleted (or changed) since it was read is a conflict to retry, not a
// missing document: the retry then decides on what is there now.
TEST_F(QueryEngineTest, StaleTransactionWritesAreConflictsBeforeMissingDocuments) {
  Write seed;
  seed.kind = Write::Kind::kSet;
  seed.path = "items/gone";
  seed.fields["n"] = Value(int64_t{1});
  auto seeded = store_->commit({seed});
  ASSERT_TRUE(seeded.ok());
  // This is the update time of the seed commit, which the stale write later presents as the
  // version it read.
  const int64_t read_version = seeded.value().update_times_us.at(0);
  Write removal;
  removal.kind = Write::Kind::kDelete;
  removal.path = "items/gone";
  ASSERT_TRUE(store_->commit({removal}).ok());

  Write stale;
  stale.kind = Write::Kind::kUpdate;
  stale.path = "items/gone";
  stale.must_exist = true;
  stale.mask.push_back({"n"});
  stale.fields["n"] = Value(int64_t{2});
  // The document was deleted after this version, so the write is rejected as aborted (a conflict),
  // although must_exist would also fail.
  stale.update_time_us = read_version;
  auto r = store_->commit({stale});
  EXPECT_EQ(r.status().code, Code::kAborted) << r.status().message;

  // Without a version the same update is simply a missing document.
  stale.update_time_us.reset();
  // Without update_time_us the version check is skipped, and must_exist alone gives not-found.
  EXPECT_EQ(store_->commit({stale}).status().code, Code::kNotFound);
}

}  // namespace
}  // namespace uvo::backend
