#include "store_sqlite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "index_keys.h"
#include "key_encoding.h"
#include "query_engine.h"

namespace uvo::backend {
namespace {

namespace fs = std::filesystem;

// Commits many enough pages for the write-ahead log to be copied back into the database while the writer
// keeps committing; every document is there, whole, after the store is closed and opened again.
TEST(Store, KeepsEveryCommitThroughCheckpointsAndReopening) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string body(2000, 'x');
  constexpr int kCommits = 300;
  constexpr int kPerCommit = 10;
  {
    auto store = SqliteStore::open(dir.string(), {});
    ASSERT_TRUE(store.ok()) << store.status().message;
    for (int c = 0; c < kCommits; ++c) {
      std::vector<Write> writes;
      for (int i = 0; i < kPerCommit; ++i) {
        Write w;
        w.path = "songs/s" + std::to_string(c * kPerCommit + i);
        w.fields = Map{{"body", Value(body)}, {"n", Value(int64_t{c * kPerCommit + i})}};
        writes.push_back(std::move(w));
      }
      auto r = store.value()->commit(std::move(writes));
      ASSERT_TRUE(r.ok()) << r.status().message;
    }
  }
  auto store = SqliteStore::open(dir.string(), {});
  ASSERT_TRUE(store.ok()) << store.status().message;
  int found = 0;
  ASSERT_TRUE(store.value()
                  ->reader()
                  .scan_collection("songs", false,
                                   [&](const std::string&) {
                                     ++found;
                                     return true;
                                   })
                  .ok());
  EXPECT_EQ(found, kCommits * kPerCommit);
  for (int n : {0, 1234, kCommits * kPerCommit - 1}) {
    auto doc = store.value()->reader().get("songs/s" + std::to_string(n));
    ASSERT_TRUE(doc.ok() && doc.value());
    EXPECT_TRUE(doc.value()->fields.at("n") == Value(int64_t{n}));
    EXPECT_TRUE(doc.value()->fields.at("body") == Value(body));
  }
  store.value().reset();
  fs::remove_all(dir);
}

// Commits whose write-ahead log pages add up to far more than one write call takes (the writer gathers each
// commit's log writes): every document is there, whole, for another connection at once and after reopening.
TEST(Store, KeepsLargeCommitsWhole) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-large-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::vector<int> documents_per_commit = {1, 40, 128, 300, 129};
  auto body = [](int n) {
    return std::string(static_cast<size_t>(900 + n % 7 * 300), static_cast<char>('a' + n % 26));
  };
  auto check = [&](Store& store, int upto) {
    for (int n = 0; n < upto; ++n) {
      auto doc = store.reader().get("pages/p" + std::to_string(n));
      ASSERT_TRUE(doc.ok() && doc.value()) << n;
      EXPECT_TRUE(doc.value()->fields.at("body") == Value(body(n))) << n;
    }
  };
  int written = 0;
  {
    auto store = SqliteStore::open(dir.string(), {});
    ASSERT_TRUE(store.ok()) << store.status().message;
    for (int count : documents_per_commit) {
      std::vector<Write> writes;
      for (int i = 0; i < count; ++i, ++written) {
        Write w;
        w.path = "pages/p" + std::to_string(written);
        w.fields = Map{{"body", Value(body(written))}, {"n", Value(int64_t{written})}};
        writes.push_back(std::move(w));
      }
      auto r = store.value()->commit(std::move(writes));
      ASSERT_TRUE(r.ok()) << count << " documents: " << r.status().message;
      check(*store.value(), written);
    }
  }
  auto store = SqliteStore::open(dir.string(), {});
  ASSERT_TRUE(store.ok()) << store.status().message;
  check(*store.value(), written);
  store.value().reset();
  fs::remove_all(dir);
}

// A field override added to the index file drops the entries it switches off from the documents already
// stored; lifting it again writes them back, so a query then finds every document.
TEST(Store, FieldOverrideChangesRewriteStoredEntries) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-overrides-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto declared = [](bool overridden) {
    auto parsed = parse_index_config(
        overridden ? R"({"fieldOverrides":[{"collectionGroup":"ledgers","fieldPath":"history","indexes":[]}]})"
                   : R"({"fieldOverrides":[]})");
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? parsed.value() : std::vector<CompositeIndex>{};
  };
  const Value entry(Map{{"id", Value("e1")}});
  auto ledger = [&](const std::string& id) {
    Write w;
    w.path = "accounts/a1/ledgers/" + id;
    w.fields = Map{{"owner", Value("ann")}, {"history", Value(Array{entry})}};
    return w;
  };
  // Index entries under a prefix.
  auto entries = [](Store& store, const std::string& prefix) {
    int n = 0;
    EXPECT_TRUE(store.reader()
                    .scan_index(prefix, prefix_successor(prefix), false,
                                [&](const std::string&, const std::string&) {
                                  ++n;
                                  return true;
                                })
                    .ok());
    return n;
  };
  const std::string history = contains_prefix("accounts/a1/ledgers", {"history"});
  const std::string history_value = single_field_prefix("accounts/a1/ledgers", {"history"});
  const std::string owner = single_field_prefix("accounts/a1/ledgers", {"owner"});
  const Query by_entry{"accounts/a1/ledgers", {Filter{{"history"}, FilterOp::kArrayContains, entry}}, {}, {}};
  struct Step {
    const char* name;
    bool overridden;
    const char* written;  // a document written while this configuration is in force
    int history_entries;  // contains and single-field entries of "history" each
    int owner_entries;
  };
  const std::vector<Step> steps = {
      {"first start without the override", false, "l1", 1, 1},
      {"the override added", true, "l2", 0, 2},
      {"unchanged on the next start", true, nullptr, 0, 2},
      {"the override lifted", false, "l3", 3, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto store = SqliteStore::open(dir.string(), declared(step.overridden));
    ASSERT_TRUE(store.ok()) << store.status().message;
    if (step.written) {
      ASSERT_TRUE(store.value()->commit({ledger(step.written)}).ok());
    }
    EXPECT_EQ(entries(*store.value(), history), step.history_entries);
    EXPECT_EQ(entries(*store.value(), history_value), step.history_entries);
    EXPECT_EQ(entries(*store.value(), owner), step.owner_entries);
    QueryEngine engine(*store.value(), "http://console");
    auto found = engine.run(by_entry);
    if (step.overridden) {
      EXPECT_EQ(found.status().code, Code::kFailedPrecondition);
    } else {
      ASSERT_TRUE(found.ok()) << found.status().message;
      EXPECT_EQ(static_cast<int>(found->size()), step.history_entries);
    }
  }
  fs::remove_all(dir);
}

// Index scans on one thread's connection, again and again: each sees every entry in its range in order,
// one stopped early leaves nothing behind for the next, a scan started inside another's visit runs whole
// while the outer one carries on, and a later scan sees what was committed since.
TEST(Store, RepeatedAndNestedIndexScans) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-scans-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto store = SqliteStore::open(dir.string(), {});
  ASSERT_TRUE(store.ok()) << store.status().message;
  auto put = [&](const std::string& id, const std::string& owner) {
    Write w;
    w.path = "songs/" + id;
    w.fields = Map{{"owner", Value(owner)}};
    ASSERT_TRUE(store.value()->commit({w}).ok());
  };
  for (const char* id : {"a", "b", "c"}) put(id, "ann");
  for (const char* id : {"d", "e"}) put(id, "bob");
  StoreReader& reader = store.value()->reader();
  const auto prefix = [](const std::string& owner) {
    std::string p = single_field_prefix("songs", {"owner"});
    encode_key_value(Value(owner), p);
    return p;
  };
  // The paths a scan of `owner`'s entries visits, stopping after `stop` of them (0: all).
  std::function<std::vector<std::string>(const std::string&, bool, size_t)> scan = [&](const std::string& owner,
                                                                                       bool reverse, size_t stop) {
    std::vector<std::string> seen;
    const std::string p = prefix(owner);
    EXPECT_TRUE(reader
                    .scan_index(p, prefix_successor(p), reverse,
                                [&](const std::string&, const std::string& path) {
                                  seen.push_back(path);
                                  return stop == 0 || seen.size() < stop;
                                })
                    .ok());
    return seen;
  };
  const std::vector<std::string> ann = {"songs/a", "songs/b", "songs/c"};
  const std::vector<std::string> ann_reversed = {"songs/c", "songs/b", "songs/a"};
  const std::vector<std::string> bob = {"songs/d", "songs/e"};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(scan("ann", false, 0), ann);
    EXPECT_EQ(scan("ann", false, 1), std::vector<std::string>{"songs/a"});
    EXPECT_EQ(scan("bob", false, 0), bob);
    EXPECT_EQ(scan("ann", true, 0), ann_reversed);
    EXPECT_EQ(scan("ann", true, 2), (std::vector<std::string>{"songs/c", "songs/b"}));
    EXPECT_TRUE(scan("cy", false, 0).empty());
  }
  for (bool inner_reverse : {false, true}) {
    std::vector<std::string> outer;
    std::vector<std::vector<std::string>> inner;
    const std::string p = prefix("ann");
    ASSERT_TRUE(reader
                    .scan_index(p, prefix_successor(p), false,
                                [&](const std::string&, const std::string& path) {
                                  outer.push_back(path);
                                  inner.push_back(scan("bob", inner_reverse, 0));
                                  return true;
                                })
                    .ok());
    EXPECT_EQ(outer, ann);
    const std::vector<std::string> expected = inner_reverse ? std::vector<std::string>{"songs/e", "songs/d"} : bob;
    EXPECT_EQ(inner, std::vector<std::vector<std::string>>(3, expected));
  }
  put("f", "ann");
  put("a", "bob");
  EXPECT_EQ(scan("ann", false, 0), (std::vector<std::string>{"songs/b", "songs/c", "songs/f"}));
  EXPECT_EQ(scan("bob", true, 0), (std::vector<std::string>{"songs/e", "songs/d", "songs/a"}));
  store.value().reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace uvo::backend
