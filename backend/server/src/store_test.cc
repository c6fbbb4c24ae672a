#include "store_sqlite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>

#include "index_keys.h"
#include "key_encoding.h"
#include "paths.h"
#include "query_engine.h"
#include "store_sqlite_schema.h"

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

// Commits that keep coming, in groups, for long enough to fill the write-ahead log several times over: the log
// is copied back and started over while they come (its file never grows far past the size at which copying
// back starts), and every document is there, at its last version, after the store is closed and opened again.
TEST(Store, StartsTheLogOverWhileCommitsKeepComing) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-log-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  constexpr int kDocuments = 128;
  constexpr int kCommitsPerWave = 16;  // each rewrites kDocuments / kCommitsPerWave documents
  constexpr int kWaves = 150;
  constexpr uintmax_t kFrameBytes = 4096 + 24;
  // Copying back starts at 8,192 frames; a log that never started over would reach 32,768 and more.
  constexpr uintmax_t kMostLogBytes = 16384 * kFrameBytes;
  auto body = [](int wave, int doc) { return std::string(3000, static_cast<char>('a' + (wave + doc) % 26)); };
  const fs::path log_file = dir / "documents.sqlite-wal";
  uintmax_t largest_log = 0;
  {
    auto store = SqliteStore::open(dir.string(), {});
    ASSERT_TRUE(store.ok()) << store.status().message;
    for (int wave = 0; wave < kWaves; ++wave) {
      std::mutex mu;
      std::condition_variable cv;
      int waiting = kCommitsPerWave;
      std::string failure;
      for (int c = 0; c < kCommitsPerWave; ++c) {
        std::vector<Write> writes;
        for (int doc = c; doc < kDocuments; doc += kCommitsPerWave) {
          Write w;
          w.path = "songs/s" + std::to_string(doc);
          w.fields = Map{{"body", Value(body(wave, doc))}, {"wave", Value(int64_t{wave})}};
          writes.push_back(std::move(w));
        }
        store.value()->commit_async(std::move(writes), nullptr, [&](Result<CommitResult> r) {
          std::lock_guard lock(mu);
          if (!r.ok()) failure = r.status().message;
          if (--waiting == 0) cv.notify_one();
        });
      }
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return waiting == 0; });
      ASSERT_EQ(failure, "");
      std::error_code ec;
      largest_log = std::max(largest_log, fs::file_size(log_file, ec));
    }
  }
  EXPECT_GT(largest_log, 0u);
  EXPECT_LT(largest_log, kMostLogBytes) << "the log grew to " << largest_log / kFrameBytes << " frames";
  auto store = SqliteStore::open(dir.string(), {});
  ASSERT_TRUE(store.ok()) << store.status().message;
  for (int doc = 0; doc < kDocuments; ++doc) {
    auto got = store.value()->reader().get("songs/s" + std::to_string(doc));
    ASSERT_TRUE(got.ok() && got.value()) << doc;
    EXPECT_TRUE(got.value()->fields.at("wave") == Value(int64_t{kWaves - 1})) << doc;
    EXPECT_TRUE(got.value()->fields.at("body") == Value(body(kWaves - 1, doc))) << doc;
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

// The number of documents a write check sees in a collection follows every commit: new documents, removals,
// writes of documents that exist already, commits that fail part-way and commits that fail at their check.
TEST(Store, CountsInWritesFollowEveryCommit) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-counts-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto store = SqliteStore::open(dir.string(), {});
  ASSERT_TRUE(store.ok()) << store.status().message;
  Store& db = *store.value();
  auto put = [](const std::string& path) {
    Write w;
    w.path = path;
    w.fields = Map{{"n", Value(int64_t{1})}};
    return w;
  };
  auto removal = [](const std::string& path) {
    Write w;
    w.kind = Write::Kind::kDelete;
    w.path = path;
    return w;
  };
  // Each write of a commit sees the count after the writes before it; `fail_at` makes the check refuse a write.
  auto commit = [&](std::vector<Write> writes, int fail_at = -1) {
    std::vector<int64_t> seen;
    int at = 0;
    auto r = db.commit(std::move(writes),
                       [&](const Write& w, const Document*, const Document*, const std::vector<Write>&) -> Status {
                         auto n = db.count_in_write(parent_collection(w.path));
                         seen.push_back(n.ok() ? n.value() : -1);
                         if (at++ == fail_at) return error(Code::kPermissionDenied, "refused");
                         return Status::Ok();
                       });
    EXPECT_EQ(r.ok(), fail_at < 0) << (r.ok() ? "" : r.status().message);
    return seen;
  };
  struct Step {
    const char* name;
    std::vector<Write> writes;
    int fail_at;
    std::vector<int64_t> seen;
  };
  const std::vector<Step> steps = {
      {"two new documents", {put("c/a"), put("c/b")}, -1, {0, 1}},
      {"a new one, then a refused one", {put("c/c"), put("c/d")}, 1, {2, 3}},
      {"after the refused commit", {put("c/e")}, -1, {2}},
      {"writes to existing documents", {put("c/a"), put("c/e")}, -1, {3, 3}},
      {"a removal and a missing one", {removal("c/b"), removal("c/zz"), put("c/f")}, -1, {3, 2, 2}},
      {"another collection", {put("d/a"), put("c/g")}, -1, {0, 3}},
      {"a removal that is then refused", {removal("c/a"), put("c/h")}, 1, {4, 3}},
      {"after it", {put("c/i")}, -1, {4}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(commit(step.writes, step.fail_at), step.seen);
  }
  int listed = 0;
  ASSERT_TRUE(db.reader()
                  .scan_collection("c", false,
                                   [&](const std::string&) {
                                     ++listed;
                                     return true;
                                   })
                  .ok());
  EXPECT_EQ(listed, 5);  // a, e, f, g and i
  store.value().reset();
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

// Runs `sql` on a file of its own (not through the store); false when SQLite refuses it.
bool run_sql(const std::string& file, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  for (const auto& sql : statements) ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The first column of the first row of `sql` on `file`, as text ("" when there is none).
std::string sql_text(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
      sqlite3_column_text(s, 0)) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// A file written in the first layout (documents by path, with indexes by collection and by collection group)
// opens with every document, listing, count and query as before, takes new writes, and keeps the new layout
// when opened again.
TEST(Store, ConvertsFilesOfTheFirstLayout) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-layout-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "documents.sqlite").string();
  struct Stored {
    std::string path, json;
    Map fields;
  };
  const std::vector<Stored> stored = {
      {"songs/a", R"({"title":"Alpha","rank":2})", Map{{"title", Value("Alpha")}, {"rank", Value(int64_t{2})}}},
      {"songs/b", R"({"title":"Beta","rank":1})", Map{{"title", Value("Beta")}, {"rank", Value(int64_t{1})}}},
      {"songs/a/parts/p1", R"({"rank":1})", Map{{"rank", Value(int64_t{1})}}},
      {"users/u1", R"({"name":"Ann"})", Map{{"name", Value("Ann")}}},
      {"users/u1/songs/s1", R"({"title":"Gamma","rank":3})",
       Map{{"title", Value("Gamma")}, {"rank", Value(int64_t{3})}}},
  };
  std::vector<std::string> old_layout = {
      "PRAGMA journal_mode=WAL",
      "CREATE TABLE docs(path TEXT PRIMARY KEY, coll TEXT NOT NULL, grp TEXT NOT NULL, data TEXT NOT NULL,"
      " ctime INTEGER NOT NULL, utime INTEGER NOT NULL) WITHOUT ROWID",
      "CREATE INDEX docs_coll ON docs(coll, path)",
      "CREATE INDEX docs_grp ON docs(grp)",
      "CREATE TABLE idx(k BLOB PRIMARY KEY, path TEXT NOT NULL) WITHOUT ROWID",
      "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
  };
  int64_t time = 1000;
  for (const auto& d : stored) {
    const std::string coll = d.path.substr(0, d.path.rfind('/'));
    const std::string grp = coll.substr(coll.rfind('/') + 1);
    old_layout.push_back("INSERT INTO docs VALUES('" + d.path + "', '" + coll + "', '" + grp + "', '" + d.json + "', " +
                         std::to_string(time) + ", " + std::to_string(time + 1) + ")");
    time += 10;
    for (const auto& k : index_keys(d.path, d.fields, {})) {
      std::string hex;
      for (unsigned char c : k) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
      }
      old_layout.push_back("INSERT INTO idx VALUES(x'" + hex + "', '" + d.path + "')");
    }
  }
  ASSERT_TRUE(run_sql(file, old_layout));

  auto listing = [](Store& store, const std::string& collection, bool reverse) {
    std::vector<std::string> paths;
    EXPECT_TRUE(store.reader()
                    .scan_collection(collection, reverse,
                                     [&](const std::string& p) {
                                       paths.push_back(p);
                                       return true;
                                     })
                    .ok());
    return paths;
  };
  auto by_rank = [](Store& store, const std::string& collection) {
    QueryEngine engine(store, "http://console");
    auto found = engine.run(Query{collection, {}, {OrderBy{{"rank"}, false}}, std::nullopt});
    std::vector<std::string> paths;
    EXPECT_TRUE(found.ok()) << found.status().message;
    if (found.ok()) {
      for (const auto& d : *found) paths.push_back(d.path);
    }
    return paths;
  };
  {
    auto store = SqliteStore::open(dir.string(), {});
    ASSERT_TRUE(store.ok()) << store.status().message;
    int64_t at = 1000;
    for (const auto& d : stored) {
      SCOPED_TRACE(d.path);
      auto doc = store.value()->reader().get(d.path);
      ASSERT_TRUE(doc.ok() && doc.value());
      EXPECT_TRUE(doc.value()->fields == d.fields);
      EXPECT_EQ(doc.value()->create_time_us, at);
      EXPECT_EQ(doc.value()->update_time_us, at + 1);
      at += 10;
    }
    EXPECT_EQ(listing(*store.value(), "songs", false), (std::vector<std::string>{"songs/a", "songs/b"}));
    EXPECT_EQ(listing(*store.value(), "songs", true), (std::vector<std::string>{"songs/b", "songs/a"}));
    EXPECT_EQ(listing(*store.value(), "users", false), (std::vector<std::string>{"users/u1"}));
    EXPECT_EQ(by_rank(*store.value(), "songs"), (std::vector<std::string>{"songs/b", "songs/a"}));

    // Writes after the conversion: a change, a removal and a new document.
    Write change;
    change.path = "songs/a";
    change.fields = Map{{"title", Value("Alpha")}, {"rank", Value(int64_t{0})}};
    Write removal;
    removal.kind = Write::Kind::kDelete;
    removal.path = "songs/b";
    Write added;
    added.path = "songs/c";
    added.fields = Map{{"rank", Value(int64_t{5})}};
    auto r = store.value()->commit({change, removal, added});
    ASSERT_TRUE(r.ok()) << r.status().message;
    EXPECT_FALSE(store.value()->reader().get("songs/b").value());
  }
  EXPECT_EQ(sql_text(file, "PRAGMA user_version"), std::to_string(kDocumentStoreLayout));
  EXPECT_EQ(sql_text(file, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'index' AND name LIKE 'docs%'"),
            "");
  {
    auto store = SqliteStore::open(dir.string(), {});
    ASSERT_TRUE(store.ok()) << store.status().message;
    EXPECT_EQ(listing(*store.value(), "songs", false), (std::vector<std::string>{"songs/a", "songs/c"}));
    EXPECT_EQ(by_rank(*store.value(), "songs"), (std::vector<std::string>{"songs/a", "songs/c"}));
    EXPECT_EQ(store.value()->reader().get("users/u1/songs/s1").value()->fields.at("title"), Value("Gamma"));
    EXPECT_EQ(store.value()->reader().get("songs/a/parts/p1").value()->create_time_us, 1020);
  }
  fs::remove_all(dir);
}

// A file whose layout is newer than this version knows is left alone, with an error that says why.
TEST(Store, RefusesFilesOfANewerLayout) {
  const fs::path dir = fs::temp_directory_path() / ("uvo-store-newer-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "documents.sqlite").string();
  ASSERT_TRUE(
      run_sql(file, {"CREATE TABLE future(x)", "PRAGMA user_version = " + std::to_string(kDocumentStoreLayout + 1)}));
  auto store = SqliteStore::open(dir.string(), {});
  ASSERT_FALSE(store.ok());
  EXPECT_NE(store.status().message.find("newer version of uvo-backend"), std::string::npos) << store.status().message;
  EXPECT_EQ(sql_text(file, "SELECT group_concat(name) FROM sqlite_master"), "future");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace uvo::backend
