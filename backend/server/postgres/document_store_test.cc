// The document store on a real PostgreSQL: the embedded store's semantics, the change log, and commits
// racing from two nodes (two stores on one database).
#include "uvo/postgres/document_store.h"

#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <random>
#include <thread>

#include "index_keys.h"
#include "key_encoding.h"
#include "paths.h"
#include "store_sqlite.h"
#include "test_cluster.h"
#include "value_json.h"

namespace uvo::postgres {
namespace {

using backend::Array;
using backend::Code;
using backend::Document;
using backend::Map;
using backend::Timestamp;
using backend::Value;
using backend::Write;

// Tests the PostgreSQL-backed document store against a live test database. The tests cover typed
// round trips, preconditions, all-or-nothing commits, per-write checks with in-commit counts,
// transforms, the size limit, index ordering and seeking, parity with the SQLite store, the
// numbered change log with its announcements and trimming, grouped commits, and races between
// stores. Three free helpers build set, delete and update writes, and the fixture opens one store
// in SetUp. Tests that need a second node call open_store again on the same database URL, so both
// stores contend on the same tables.
Write set_doc(const std::string& path, Map fields) {
  Write w;
  w.path = path;
  w.fields = std::move(fields);
  return w;
}
// Only kind and path are set, so a delete carries no fields, mask or preconditions; deleting a
// missing document still succeeds and changes nothing, as the change-log tests rely on.
Write delete_doc(const std::string& path) {
  Write w;
  w.kind = Write::Kind::kDelete;
  w.path = path;
  return w;
}
// The mask names the field paths the update may touch; stored fields outside it stay as they were,
// which is why the first test still finds "double" after an update that masked only "int".
Write update_doc(const std::string& path, Map fields, std::vector<backend::FieldPath> mask) {
  Write w;
  w.kind = Write::Kind::kUpdate;
  w.path = path;
  w.fields = std::move(fields);
  w.mask = std::move(mask);
  return w;
}

// Each test gets a store opened in SetUp; tests needing more nodes, composite indexes or a store
// to compare against open further stores through open_store with the same database URL.
class PostgresDocumentStore : public ::testing::Test {
 protected:
  // The database status is asserted first so a missing or unreachable test database fails here
  // with its own message rather than as a failed open.
  void SetUp() override {
    ASSERT_TRUE(db_.status().ok()) << db_.status().message;
    store_ = open_store();
    ASSERT_TRUE(store_);
  }
  // The composite indexes are handed to the store at open, so a test that wants them must open a
  // separate store; on failure the returned pointer is null and callers ASSERT on it.
  std::unique_ptr<PgDocumentStore> open_store(std::vector<backend::CompositeIndex> composites = {}) {
    auto s = PgDocumentStore::open(db_.url(), std::move(composites), 4);
    EXPECT_TRUE(s.ok()) << s.status().message;
    return s.ok() ? std::move(s.value()) : nullptr;
  }
  // A new reader per call means each lookup sees what is committed at that moment; both a missing
  // document and a failed read give nullopt, the failure also being flagged by the EXPECT.
  std::optional<Document> get(const std::string& path) {
    auto r = store_->reader();
    EXPECT_TRUE(r.ok());
    auto d = r.value()->get(path);
    EXPECT_TRUE(d.ok()) << d.status().message;
    return d.ok() ? d.value() : std::nullopt;
  }
  // Walks the whole index in ascending order from the empty key up to a single 0xff byte,
  // collecting (key, path) pairs; the callback returns true so the scan never stops early.
  std::vector<std::pair<std::string, std::string>> all_entries(PgDocumentStore& store) {
    std::vector<std::pair<std::string, std::string>> out;
    auto r = store.reader();
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.value()
                    ->scan_index(std::string(), std::string(1, '\xff'), false,
                                 [&](const std::string& k, const std::string& p) {
                                   out.emplace_back(k, p);
                                   return true;
                                 })
                    .ok());
    return out;
  }
  // Supplies the connection URL every store in the test uses; each opened store, including extra
  // nodes, shares this one database.
  testing::TestDatabase db_;
  std::unique_ptr<PgDocumentStore> store_;
};

TEST_F(PostgresDocumentStore, DocumentsComeBackWithTheirTypesAndTimes) {
  // Values picked to catch lossy encodings: an integer just above 2^53 that a double cannot hold
  // exactly, a whole-valued double that must stay a double, a timestamp with sub-second part, text
  // with non-ASCII, quotes, a backslash and an emoji, nested empty and null-bearing values, and a
  // map key starting with '$'.
  Map fields{{"int", int64_t{9007199254740993LL}},
             {"double", 2.5},
             {"whole_double", 3.0},
             {"ts", Timestamp{1700000000, 123000}},
             {"text", std::string("grüße \"quoted\" \\ 🎵")},
             {"list", Array{1, "two", Map{}, Map{{"k", backend::Null{}}}}},
             {"map", Map{{"$only", true}}}};
  auto r = store_->commit({set_doc("users/u1/songs/s1", fields)});
  ASSERT_TRUE(r.ok()) << r.status().message;
  // One update time per write in the commit, in write order.
  ASSERT_EQ(r->update_times_us.size(), 1u);
  EXPECT_EQ(r->update_times_us[0], r->commit_time_us);
  auto doc = get("users/u1/songs/s1");
  ASSERT_TRUE(doc);
  EXPECT_TRUE(Value(doc->fields) == Value(fields));
  // Equality of the whole map is checked above; these type checks also make sure the integer came
  // back as int64 with all its digits and 3.0 came back as a double, not narrowed to an integer.
  EXPECT_TRUE(std::holds_alternative<int64_t>(doc->fields.at("int").v));
  EXPECT_EQ(std::get<int64_t>(doc->fields.at("int").v), 9007199254740993LL);
  EXPECT_TRUE(std::holds_alternative<double>(doc->fields.at("whole_double").v));
  // A newly created document's create and update times are both the commit time.
  EXPECT_EQ(doc->create_time_us, r->commit_time_us);
  EXPECT_EQ(doc->update_time_us, r->commit_time_us);
  // A missing document reads as an empty result, not as an error.
  EXPECT_FALSE(get("users/u1/songs/missing"));

  // An update keeps the create time and moves the update time forward.
  auto u = store_->commit({update_doc("users/u1/songs/s1", Map{{"int", 1}}, {{"int"}})});
  ASSERT_TRUE(u.ok()) << u.status().message;
  // Commit times strictly increase, so an update time can serve as a document version.
  EXPECT_GT(u->commit_time_us, r->commit_time_us);
  doc = get("users/u1/songs/s1");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->create_time_us, r->commit_time_us);
  EXPECT_EQ(doc->update_time_us, u->commit_time_us);
  EXPECT_TRUE(doc->fields.at("int") == Value(1));
  // A field left out of the update mask keeps its stored value.
  EXPECT_TRUE(doc->fields.at("double") == Value(2.5));
}

TEST_F(PostgresDocumentStore, PreconditionsAnswerLikeTheEmbeddedStore) {
  auto base = store_->commit({set_doc("rooms/r1", Map{{"n", 1}})});
  ASSERT_TRUE(base.ok());
  // The commit time doubles as the document's version for the update_time_us preconditions below.
  const int64_t version = base->commit_time_us;
  // must_exist true or false asks for an existing or a missing document; update_time_us asks for
  // that exact version, with 0 meaning the document must not exist.
  auto with = [](Write w, std::optional<bool> exists, std::optional<int64_t> time) {
    w.must_exist = exists;
    w.update_time_us = time;
    return w;
  };
  Write verify;
  verify.kind = Write::Kind::kVerify;
  verify.path = "rooms/r1";
  // The cases run in order against the same document, so "verify of the current version" must come
  // before "set at the current version", which moves the version on and leaves n at 2.
  struct Case {
    const char* name;
    Write write;
    Code code;
  } cases[] = {
      {"create over an existing document", with(set_doc("rooms/r1", {}), false, std::nullopt), Code::kAlreadyExists},
      {"must exist but missing", with(set_doc("rooms/none", {}), true, std::nullopt), Code::kNotFound},
      {"update of a missing document", update_doc("rooms/none", Map{{"a", 1}}, {{"a"}}), Code::kNotFound},
      {"stale version", with(set_doc("rooms/r1", {}), std::nullopt, version - 1), Code::kAborted},
      {"must not exist (version 0) but exists", with(set_doc("rooms/r1", {}), std::nullopt, 0), Code::kAborted},
      {"verify of a stale read", with(verify, std::nullopt, version + 5), Code::kAborted},
      {"verify of the current version", with(verify, std::nullopt, version), Code::kOk},
      {"set at the current version", with(set_doc("rooms/r1", Map{{"n", 2}}), std::nullopt, version), Code::kOk},
      {"bad path", set_doc("rooms", {}), Code::kInvalidArgument},
  };
  // Each case is its own commit, so a failing case leaves the stored document as it was for the
  // next one.
  for (auto& c : cases) {
    auto r = store_->commit({c.write});
    EXPECT_EQ(r.status().code, c.code) << c.name << ": " << r.status().message;
  }
  auto doc = get("rooms/r1");
  ASSERT_TRUE(doc);
  // Only the one successful set changed the document; every refused case left it alone.
  EXPECT_TRUE(doc->fields.at("n") == Value(2));
}

TEST_F(PostgresDocumentStore, ACommitIsAllOrNothing) {
  ASSERT_TRUE(store_->commit({set_doc("a/1", Map{{"v", 1}})}).ok());
  // The second write fails its precondition: the first write and its index entries are not kept.
  Write create_again = set_doc("a/1", Map{{"v", 3}});
  // must_exist false turns this set into a create, which fails because a/1 already exists.
  create_again.must_exist = false;
  auto r = store_->commit({set_doc("a/2", Map{{"v", 2}}), create_again});
  EXPECT_EQ(r.status().code, Code::kAlreadyExists);
  EXPECT_FALSE(get("a/2"));
  EXPECT_TRUE(get("a/1")->fields.at("v") == Value(1));
  // No index entry may still point at the rolled-back a/2.
  for (auto& [k, p] : all_entries(*store_)) EXPECT_NE(p, "a/2");

  // A refusal by the check rolls back the earlier writes of the commit too.
  auto refused = store_->commit(
      {set_doc("a/3", Map{{"v", 3}}), delete_doc("a/1")},
      [](const Write& w, const Document*, const Document*, const std::vector<Write>&) {
        // The check sees each write with its document before and after and the whole commit's
        // writes; any non-OK status refuses the entire commit with that status.
        return w.kind == Write::Kind::kDelete ? backend::error(Code::kPermissionDenied, "no deletes") : Status::Ok();
      });
  EXPECT_EQ(refused.status().code, Code::kPermissionDenied);
  EXPECT_FALSE(get("a/3"));
  EXPECT_TRUE(get("a/1"));
}

TEST_F(PostgresDocumentStore, TheCheckSeesEachDocumentBeforeAndAfterAndCountsInsideTheCommit) {
  ASSERT_TRUE(store_->commit({set_doc("users/u/songs/s1", Map{{"title", "a"}})}).ok());
  // One record per checked write: the path, the fields before and after, and the collection count
  // taken inside the commit at that moment.
  struct Seen {
    std::string path;
    std::optional<Map> before;
    std::optional<Map> after;
    int64_t count;
  };
  std::vector<Seen> seen;
  auto check = [&](const Write& w, const Document* before, const Document* after,
                   const std::vector<Write>& /*commit_writes*/) -> Status {
    // count_in_write counts the collection as the running commit sees it, including its earlier
    // writes but not the write being checked.
    auto n = store_->count_in_write(backend::parent_collection(w.path));
    if (!n.ok()) return n.status();
    seen.push_back(Seen{w.path, before ? std::optional<Map>(before->fields) : std::nullopt,
                        after ? std::optional<Map>(after->fields) : std::nullopt, n.value()});
    return Status::Ok();
  };
  // Trace of the expected counts: s2 is checked with only s1 present (1); the s1 update sees s1
  // and s2 (2); the s3 create does not yet count itself (2); the s2 delete still sees s1, s2 and
  // s3 (3).
  auto r = store_->commit({set_doc("users/u/songs/s2", Map{{"title", "b"}}),
                           update_doc("users/u/songs/s1", Map{{"title", "c"}}, {{"title"}}),
                           set_doc("users/u/songs/s3", Map{{"title", "d"}}), delete_doc("users/u/songs/s2")},
                          check);
  ASSERT_TRUE(r.ok()) << r.status().message;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].before);
  EXPECT_TRUE(seen[0].after->at("title") == Value("b"));
  EXPECT_EQ(seen[0].count, 1);  // s1; the write being checked is not yet there
  EXPECT_TRUE(seen[1].before->at("title") == Value("a"));
  EXPECT_TRUE(seen[1].after->at("title") == Value("c"));
  EXPECT_EQ(seen[1].count, 2);  // s1 and s2 of this commit
  // s3 is not yet counted while its own write is being checked, so the count stays at 2.
  EXPECT_EQ(seen[2].count, 2);
  // The delete sees the document the same commit created.
  ASSERT_TRUE(seen[3].before);
  EXPECT_TRUE(seen[3].before->at("title") == Value("b"));
  EXPECT_FALSE(seen[3].after);
  // The delete has not been applied when it is checked, so s2 is still among the three documents.
  EXPECT_EQ(seen[3].count, 3);
  EXPECT_FALSE(get("users/u/songs/s2"));
  EXPECT_TRUE(get("users/u/songs/s3"));
  // Outside a commit there is nothing to count in.
  EXPECT_FALSE(store_->count_in_write("users/u/songs").ok());
}

TEST_F(PostgresDocumentStore, ServerTimestampsAreTheCommitTime) {
  Write w = set_doc("clock/c", Map{{"n", 1}});
  // The transforms run on top of the set's fields: "at" gets the server time and n goes from the
  // written 1 up by 4 to 5.
  w.transforms.push_back(backend::FieldTransform{{"at"}, backend::TransformKind::kServerTimestamp, Value()});
  w.transforms.push_back(backend::FieldTransform{{"n"}, backend::TransformKind::kIncrement, Value(int64_t{4})});
  auto r = store_->commit({w});
  ASSERT_TRUE(r.ok()) << r.status().message;
  auto doc = get("clock/c");
  ASSERT_TRUE(doc);
  const Timestamp at = std::get<Timestamp>(doc->fields.at("at").v);
  // Converting the stored timestamp to microseconds must give exactly the commit time, e.g. 5 s
  // and 7000 ns would be 5000007 us.
  EXPECT_EQ(at.seconds * 1000000 + at.nanos / 1000, r->commit_time_us);
  EXPECT_TRUE(doc->fields.at("n") == Value(5));
}

TEST_F(PostgresDocumentStore, TheOneMebibyteLimitHolds) {
  const std::string path = "big/b";
  // The stored size counts the path, the field name and the string (hosted-database sizes).
  const size_t overhead = backend::document_size(path, Map{{"s", std::string()}});
  // A string of exactly room bytes brings the document to the limit exactly; one more byte goes
  // over it.
  const size_t room = backend::kMaxDocumentBytes - overhead;
  auto fits = store_->commit({set_doc(path, Map{{"s", std::string(room, 'x')}})});
  ASSERT_TRUE(fits.ok()) << fits.status().message;
  EXPECT_EQ(std::get<std::string>(get(path)->fields.at("s").v).size(), room);
  auto too_big = store_->commit({set_doc(path, Map{{"s", std::string(room + 1, 'y')}})});
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.status().code, Code::kInvalidArgument);
  EXPECT_NE(too_big.status().message.find("1 MiB"), std::string::npos);
  // The refused write left the earlier document, still all 'x', in place.
  EXPECT_EQ(std::get<std::string>(get(path)->fields.at("s").v)[0], 'x');
}

TEST_F(PostgresDocumentStore, IndexEntriesScanInValueOrderBothWays) {
  // Values of several types in the order queries expect; ids chosen so id order differs from value order.
  const std::vector<Value> ordered = {backend::Null{},
                                      false,
                                      true,
                                      -1e300,
                                      int64_t{-5},
                                      -0.5,
                                      int64_t{0},
                                      0.25,
                                      int64_t{3},
                                      1e15,
                                      Timestamp{-10, 0},
                                      Timestamp{5, 1},
                                      std::string(""),
                                      std::string("B"),
                                      std::string("a"),
                                      std::string("é"),
                                      Array{int64_t{1}},
                                      Map{{"x", 1}}};
  std::vector<Write> writes;
  for (size_t i = 0; i < ordered.size(); ++i) {
    // Ids count down from 'z', so the first value goes to the last id and id order runs opposite
    // to value order.
    writes.push_back(set_doc("items/" + std::string(1, static_cast<char>('z' - i)), Map{{"v", ordered[i]}}));
  }
  ASSERT_TRUE(store_->commit(writes).ok());
  // The single-field index on items.v; prefix_successor gives the exclusive upper bound that keeps
  // the scan inside this prefix.
  const std::string prefix = backend::single_field_prefix("items", {"v"});
  auto reader = store_->reader();
  ASSERT_TRUE(reader.ok());
  for (bool reverse : {false, true}) {
    std::vector<std::string> paths;
    ASSERT_TRUE(reader.value()
                    ->scan_index(prefix, backend::prefix_successor(prefix), reverse,
                                 [&](const std::string&, const std::string& p) {
                                   paths.push_back(p);
                                   return true;
                                 })
                    .ok());
    ASSERT_EQ(paths.size(), ordered.size()) << reverse;
    for (size_t i = 0; i < ordered.size(); ++i) {
      // A reverse scan must give the same entries in exactly the opposite order.
      const size_t want = reverse ? ordered.size() - 1 - i : i;
      EXPECT_EQ(paths[i], writes[want].path) << "position " << i << (reverse ? " reversed" : "");
    }
  }
  // Seeking: the entry after the third one is the fourth; stopping early stops.
  std::vector<std::string> keys;
  ASSERT_TRUE(reader.value()
                  ->scan_index(prefix, backend::prefix_successor(prefix), false,
                               [&](const std::string& k, const std::string&) {
                                 keys.push_back(k);
                                 // Returning false after the third key stops the scan, so exactly
                                 // three keys are collected.
                                 return keys.size() < 3;
                               })
                  .ok());
  ASSERT_EQ(keys.size(), 3u);
  // next_index gives the first entry strictly after keys[2], below the bound: the fourth value's
  // document.
  auto next = reader.value()->next_index(keys[2], backend::prefix_successor(prefix));
  ASSERT_TRUE(next.ok());
  ASSERT_TRUE(next.value());
  EXPECT_EQ(next.value()->second, writes[3].path);
  // Starting at the upper bound finds nothing, which is reported as OK with an empty result rather
  // than as an error.
  auto none = reader.value()->next_index(backend::prefix_successor(prefix), backend::prefix_successor(prefix));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value());
}

TEST_F(PostgresDocumentStore, LongKeysKeepTheirOrderBeyondTheirFirstKibibyte) {
  const std::string x2000(2000, 'x');
  // In value order; the ids run the other way.
  const std::vector<std::string> ordered = {std::string(1500, 'x') + "c", x2000, x2000 + "a", x2000 + "b",
                                            std::string(3000, 'y')};
  std::vector<Write> writes;
  for (size_t i = 0; i < ordered.size(); ++i) {
    // Ids run from long/9 down to long/5, against value order.
    writes.push_back(set_doc("long/" + std::to_string(9 - i), Map{{"s", ordered[i]}}));
  }
  ASSERT_TRUE(store_->commit(writes).ok());
  const std::string prefix = backend::single_field_prefix("long", {"s"});
  auto scan = [&](bool reverse) {
    std::vector<std::string> paths;
    auto reader = store_->reader();
    EXPECT_TRUE(reader.ok());
    EXPECT_TRUE(reader.value()
                    ->scan_index(prefix, backend::prefix_successor(prefix), reverse,
                                 [&](const std::string&, const std::string& p) {
                                   paths.push_back(p);
                                   return true;
                                 })
                    .ok());
    return paths;
  };
  EXPECT_EQ(scan(false), (std::vector<std::string>{"long/9", "long/8", "long/7", "long/6", "long/5"}));
  EXPECT_EQ(scan(true), (std::vector<std::string>{"long/5", "long/6", "long/7", "long/8", "long/9"}));
  // Changing a long value removes its old entry (found by its head) and adds the new one.
  ASSERT_TRUE(store_->commit({set_doc("long/7", Map{{"s", x2000 + "c"}})}).ok());
  EXPECT_EQ(scan(false), (std::vector<std::string>{"long/9", "long/8", "long/6", "long/7", "long/5"}));
  // Deleting long/6 must drop its long-key entry as well, leaving four entries.
  ASSERT_TRUE(store_->commit({delete_doc("long/6")}).ok());
  EXPECT_EQ(scan(false), (std::vector<std::string>{"long/9", "long/8", "long/7", "long/5"}));
}

TEST_F(PostgresDocumentStore, EntriesFollowUpdatesAndDeletesAndMatchTheEmbeddedStore) {
  // The same writes on both engines leave the same index entries and the same documents.
  std::vector<backend::CompositeIndex> composites(1);
  composites[0].collection_group = "lessons";
  composites[0].fields = {{{"teacher"}, false, false}, {{"start"}, true, false}, {{"tags"}, false, true}};
  auto pg = open_store(composites);
  ASSERT_TRUE(pg);
  // The directory name carries the process id so parallel runs do not share it; removing it first
  // clears leftovers from an earlier run.
  const auto dir = std::filesystem::temp_directory_path() / ("uvo-pg-parity-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto sqlite = backend::SqliteStore::open(dir.string(), composites);
  ASSERT_TRUE(sqlite.ok()) << sqlite.status().message;

  // A fixed seed makes the random writes the same on every run, so any mismatch can be reproduced.
  std::mt19937 rng(7);
  // Gives an integer from 0 to n-1.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto random_value = [&]() -> Value {
    switch (pick(7)) {
      // Integers from -2 to 2; the doubles below are 0, 0.5, 1 and 1.5, so ints and doubles of
      // equal value both occur.
      case 0: return int64_t{pick(5) - 2};
      case 1: return pick(4) * 0.5;
      case 2: return std::string(1, static_cast<char>('a' + pick(3)));
      case 3: return Array{std::string(1, static_cast<char>('a' + pick(3))), int64_t{pick(3)}};
      case 6:  // longer than an index key's head: order decided after byte 1024
        return std::string(1030 + pick(2) * 8, 'q') + static_cast<char>('a' + pick(3));
      case 4: return Map{{"x", int64_t{pick(3)}}};
      default: return Timestamp{pick(3), 0};
    }
  };
  auto scalar_value = [&]() -> Value {  // arrays may not hold arrays
    Value v = random_value();
    return v.is_array() ? Value(int64_t{7}) : v;
  };
  // Commits one by one and, every other five, five at a time in one group.
  std::vector<GroupCommit> group;
  // PostgreSQL runs the waiting commits as one group while SQLite commits them one by one, and
  // each commit must end with the same status code on both; the group is cleared for the next
  // phase.
  auto run_group = [&] {
    pg->commit_group(group);
    for (auto& c : group) {
      auto b = sqlite.value()->commit(c.writes);
      ASSERT_EQ(c.result.status().code, b.status().code) << c.result.status().message << " / " << b.status().message;
    }
    group.clear();
  };
  // Rounds 5-9, 15-19 and so on are grouped, since (round / 5) % 2 is 1 for them; each such phase
  // adds exactly five commits, so every group is run and none is left over at the end.
  for (int round = 0; round < 120; ++round) {
    std::vector<Write> writes;
    // One to three writes on two users times five lessons, so writes often hit the same documents
    // and updates of missing ones fail with NotFound on both engines.
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      const std::string path = "users/u" + std::to_string(pick(2)) + "/lessons/l" + std::to_string(pick(5));
      switch (pick(4)) {
        case 0: writes.push_back(delete_doc(path)); break;
        case 1: {
          // "gone" is in the mask but not in the fields, so the update's handling of a masked
          // field with no value is compared between the engines.
          Write w = update_doc(path, Map{{"teacher", random_value()}}, {{"teacher"}, {"gone"}});
          writes.push_back(w);
          break;
        }
        default:
          writes.push_back(set_doc(path, Map{{"teacher", random_value()},
                                             {"start", random_value()},
                                             {"tags", Array{scalar_value(), scalar_value(), scalar_value()}},
                                             {"gone", 1}}));
      }
    }
    if ((round / 5) % 2 == 1) {
      group.emplace_back().writes = writes;
      if (group.size() == 5) run_group();
      continue;
    }
    auto a = pg->commit(writes);
    auto b = sqlite.value()->commit(writes);
    ASSERT_EQ(a.status().code, b.status().code)
        << "round " << round << ": " << a.status().message << " / " << b.status().message;
  }
  // After all rounds both engines must hold exactly the same index entries in the same order.
  auto pg_entries = all_entries(*pg);
  std::vector<std::pair<std::string, std::string>> sqlite_entries;
  ASSERT_TRUE(sqlite.value()
                  ->reader()
                  .scan_index(std::string(), std::string(1, '\xff'), false,
                              [&](const std::string& k, const std::string& p) {
                                sqlite_entries.emplace_back(k, p);
                                return true;
                              })
                  .ok());
  EXPECT_FALSE(pg_entries.empty());
  EXPECT_EQ(pg_entries, sqlite_entries);
  bool composite_seen = false;
  // Entries whose key starts with 'X' are taken as composite ones; at least one must exist, or the
  // composite index was not exercised.
  for (auto& [k, p] : pg_entries) composite_seen |= k[0] == 'X';
  EXPECT_TRUE(composite_seen);
  // For each user's collection, both engines must list the same documents in the same order with
  // equal fields.
  for (const char* user : {"users/u0/lessons", "users/u1/lessons"}) {
    std::vector<std::string> a, b;
    auto reader = pg->reader();
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(reader.value()
                    ->scan_collection(user, false,
                                      [&](const std::string& p) {
                                        a.push_back(p);
                                        return true;
                                      })
                    .ok());
    ASSERT_TRUE(sqlite.value()
                    ->reader()
                    .scan_collection(user, false,
                                     [&](const std::string& p) {
                                       b.push_back(p);
                                       return true;
                                     })
                    .ok());
    EXPECT_EQ(a, b) << user;
    for (auto& p : a) {
      auto x = reader.value()->get(p);
      auto y = sqlite.value()->reader().get(p);
      ASSERT_TRUE(x.ok() && y.ok() && x.value() && y.value());
      EXPECT_TRUE(Value(x.value()->fields) == Value(y.value()->fields)) << p;
    }
  }
  // The SQLite store is closed before its directory is removed.
  sqlite.value().reset();
  std::filesystem::remove_all(dir);
}

TEST_F(PostgresDocumentStore, CollectionsScanInBytewisePathOrderAcrossPages) {
  // Mixed case, non-ASCII, space, dash and tilde ids test byte order; the 300 numbered ids make
  // the scan long enough to cross pages.
  std::vector<std::string> ids = {"B", "a", "é", "Z", "ä", "a b", "a-b", "~"};
  for (int i = 0; i < 300; ++i) ids.push_back("n" + std::to_string(i));
  std::vector<Write> writes;
  for (auto& id : ids) writes.push_back(set_doc("things/" + id, Map{{"id", id}}));
  // A document in another collection and one in a subcollection of things/x must not show up in
  // the scan of "things".
  writes.push_back(set_doc("other/x", {}));
  writes.push_back(set_doc("things/x/sub/y", {}));
  ASSERT_TRUE(store_->commit(writes).ok());
  std::vector<std::string> want;
  for (auto& id : ids) want.push_back("things/" + id);
  std::sort(want.begin(), want.end());  // std::string compares bytes, as SQLite's BINARY does
  auto reader = store_->reader();
  ASSERT_TRUE(reader.ok());
  for (bool reverse : {false, true}) {
    std::vector<std::string> got;
    ASSERT_TRUE(reader.value()
                    ->scan_collection("things", reverse,
                                      [&](const std::string& p) {
                                        got.push_back(p);
                                        return true;
                                      })
                    .ok());
    std::vector<std::string> expected = want;
    if (reverse) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << (reverse ? "reverse" : "forward");
  }
}

TEST_F(PostgresDocumentStore, CompositeEntriesAreBuiltOnceForExistingDocuments) {
  // These documents exist before any composite index is declared, so their composite entries can
  // only come from the build at open.
  ASSERT_TRUE(store_
                  ->commit({set_doc("users/u/slots/s1", Map{{"day", 1}, {"free", true}}),
                            set_doc("users/u/slots/s2", Map{{"day", 2}, {"free", false}})})
                  .ok());
  std::vector<backend::CompositeIndex> composites(1);
  composites[0].collection_group = "slots";
  composites[0].fields = {{{"free"}, false, false}, {{"day"}, false, false}};
  auto count_composite = [&](PgDocumentStore& s) {
    int n = 0;
    for (auto& [k, p] : all_entries(s)) n += k[0] == 'X';
    return n;
  };
  EXPECT_EQ(count_composite(*store_), 0);
  // Opening a store with the new composite index builds its entries for both existing documents.
  auto reopened = open_store(composites);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(count_composite(*reopened), 2);
  // Built: a later start does not build again (an entry removed by hand stays removed).
  auto c = Connection::open(db_.url());
  ASSERT_TRUE(c.ok());
  // Deletes one composite entry straight from the idx table so a rebuild at the next open would be
  // visible.
  ASSERT_TRUE(c.value()->run("DELETE FROM idx WHERE path = 'users/u/slots/s1' AND substr(k, 1, 1) = 'X'").ok());
  auto again = open_store(composites);
  ASSERT_TRUE(again);
  // Only one entry remains, so the second open did not rebuild the index.
  EXPECT_EQ(count_composite(*again), 1);
}

TEST_F(PostgresDocumentStore, TheChangeLogNumbersCommitsAndAnnouncesThem) {
  // The listener is opened before the commits so it receives every announcement.
  auto listener = CommitListener::open(db_.url());
  ASSERT_TRUE(listener.ok()) << listener.status().message;
  auto first = store_->commit({set_doc("notes/n1", Map{{"v", 1}})});
  ASSERT_TRUE(first.ok());
  // A commit that changes nothing takes no number.
  ASSERT_TRUE(store_->commit({delete_doc("notes/never")}).ok());
  // Numbering expected: the first create is 1, the no-op delete takes none, this two-write commit
  // is 2 and the delete below is 3.
  ASSERT_TRUE(store_->commit({update_doc("notes/n1", Map{{"v", 2}}, {{"v"}}), set_doc("notes/n2", {})}).ok());
  ASSERT_TRUE(store_->commit({delete_doc("notes/n1")}).ok());

  std::vector<Announcement> announced;
  // Announcements may arrive spread over several waits, so it polls up to 50 times until all three
  // are in.
  for (int i = 0; i < 50 && announced.size() < 3; ++i) {
    auto got = listener.value()->wait(100);
    ASSERT_TRUE(got.ok()) << got.status().message;
    announced.insert(announced.end(), got->begin(), got->end());
  }
  ASSERT_EQ(announced.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(announced[i].seq, i + 1);
  EXPECT_EQ(store_->last_sequence().value(), 3);

  // read_changes(after, limit) returns the commits numbered above after, at most limit of them, in
  // order.
  auto log = store_->read_changes(0, 100);
  ASSERT_TRUE(log.ok()) << log.status().message;
  ASSERT_EQ(log->size(), 3u);
  EXPECT_EQ(log.value()[0].seq, 1);
  EXPECT_EQ(log.value()[0].commit_time_us, first->commit_time_us);
  ASSERT_EQ(log.value()[0].changes.size(), 1u);
  EXPECT_FALSE(log.value()[0].changes[0].before);
  EXPECT_TRUE(log.value()[0].changes[0].after->fields.at("v") == Value(1));
  ASSERT_EQ(log.value()[1].changes.size(), 2u);
  // Each change carries the document before and after, its path and its parent collection; a
  // create has no before and a delete no after.
  EXPECT_TRUE(log.value()[1].changes[0].before->fields.at("v") == Value(1));
  EXPECT_TRUE(log.value()[1].changes[0].after->fields.at("v") == Value(2));
  EXPECT_EQ(log.value()[1].changes[1].path, "notes/n2");
  EXPECT_EQ(log.value()[1].changes[1].collection, "notes");
  EXPECT_TRUE(log.value()[2].changes[0].before);
  EXPECT_FALSE(log.value()[2].changes[0].after);
  // Small commits are announced with their changes, the same as the log holds.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(announced[i].changes) << "commit " << i + 1;
    // The announced payload decodes to the same changes, in the same order, as the log holds for
    // that commit.
    auto decoded = decode_changes(*announced[i].changes);
    ASSERT_TRUE(decoded.ok()) << decoded.status().message;
    ASSERT_EQ(decoded->size(), log.value()[i].changes.size());
    for (size_t j = 0; j < decoded->size(); ++j) {
      EXPECT_EQ(decoded.value()[j].path, log.value()[i].changes[j].path);
      EXPECT_EQ(decoded.value()[j].after.has_value(), log.value()[i].changes[j].after.has_value());
    }
  }

  // Reading on from a position, and in short pieces.
  auto rest = store_->read_changes(1, 1);
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ(rest.value()[0].seq, 2);
  // A reader already at the last number gets an empty, OK result.
  auto end = store_->read_changes(3, 10);
  ASSERT_TRUE(end.ok());
  EXPECT_TRUE(end->empty());

  // Trimming: a reader behind the trimmed part must start afresh; one after it reads on.
  auto trimmed = store_->trim_changes(2);
  ASSERT_TRUE(trimmed.ok());
  EXPECT_EQ(trimmed.value(), 2);
  // Readers at 0 or 1 would miss trimmed commits, so they are refused with FailedPrecondition
  // rather than given a gap.
  EXPECT_EQ(store_->read_changes(0, 10).status().code, Code::kFailedPrecondition);
  EXPECT_EQ(store_->read_changes(1, 10).status().code, Code::kFailedPrecondition);
  // A reader at 2 has seen everything trimmed and can read on from commit 3.
  auto after_trim = store_->read_changes(2, 10);
  ASSERT_TRUE(after_trim.ok());
  ASSERT_EQ(after_trim->size(), 1u);
  EXPECT_EQ(after_trim.value()[0].seq, 3);
  ASSERT_TRUE(store_->trim_changes(3).ok());
  // After trimming up to 3, position 1 is still refused, while position 3 reads on and gets
  // nothing.
  EXPECT_EQ(store_->read_changes(1, 10).status().code, Code::kFailedPrecondition);
  EXPECT_TRUE(store_->read_changes(3, 10).ok());
}

TEST_F(PostgresDocumentStore, ConcurrentCommitsTakeDenseNumbersInCommitOrder) {
  // A second store on the same database acts as another node; the threads alternate between the
  // two stores.
  auto other_node = open_store();
  ASSERT_TRUE(other_node);
  constexpr int kThreads = 4;
  constexpr int kEach = 15;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      PgDocumentStore& s = t % 2 ? *other_node : *store_;
      for (int i = 0; i < kEach; ++i) {
        // Every commit also bumps one shared counter document, so their order is visible in its values.
        Write bump = set_doc("shared/counter", {});
        // merge keeps the counter's existing field instead of replacing the document, so each
        // increment builds on the last one.
        bump.merge = true;
        bump.transforms.push_back(backend::FieldTransform{{"n"}, backend::TransformKind::kIncrement, Value(1)});
        if (!s.commit({set_doc("w/t" + std::to_string(t) + "_" + std::to_string(i), {}), bump}).ok()) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto log = store_->read_changes(0, 1000);
  ASSERT_TRUE(log.ok()) << log.status().message;
  // All 4 times 15 commits succeeded and each has one log entry, numbered from 1 with no gaps.
  ASSERT_EQ(log->size(), static_cast<size_t>(kThreads * kEach));
  for (size_t i = 0; i < log->size(); ++i) {
    EXPECT_EQ(log.value()[i].seq, static_cast<int64_t>(i + 1));
    // The counter's value after commit number i+1 is i+1: numbers follow the order the commits took effect.
    const auto& bump = log.value()[i].changes.back();
    ASSERT_TRUE(bump.after);
    EXPECT_TRUE(bump.after->fields.at("n") == Value(static_cast<int64_t>(i + 1))) << "seq " << i + 1;
  }
  // The final counter value equals the number of commits, so no increment was lost in the race.
  EXPECT_TRUE(get("shared/counter")->fields.at("n") == Value(int64_t{kThreads * kEach}));
}

// Two nodes try to book one free slot at the same moment; the check (the rules) allows booking a free slot
// only. Exactly one booking may succeed in every round.
TEST_F(PostgresDocumentStore, OneSlotClaimedByTwoRacingNodesIsBookedOnce) {
  auto other_node = open_store();
  ASSERT_TRUE(other_node);
  auto only_if_free = [](const Write&, const Document* before, const Document*, const std::vector<Write>&) -> Status {
    if (before && !before->fields.at("bookedBy").is_null()) {
      return backend::error(Code::kPermissionDenied, "The slot is taken.");
    }
    return Status::Ok();
  };
  constexpr int kRounds = 15;
  for (int round = 0; round < kRounds; ++round) {
    const std::string slot = "teachers/t/slots/s" + std::to_string(round);
    // A new free slot per round, so earlier rounds' bookings do not affect the race.
    ASSERT_TRUE(store_->commit({set_doc(slot, Map{{"bookedBy", backend::Null{}}})}).ok());
    // The barrier releases both threads at once so the two commits overlap as much as possible.
    std::barrier start(2);
    // Both results start as Internal errors, so a thread that never assigns its result cannot pass
    // as a success.
    Result<backend::CommitResult> results[2] = {backend::error(Code::kInternal, ""),
                                                backend::error(Code::kInternal, "")};
    auto book = [&](int who, PgDocumentStore& node) {
      start.arrive_and_wait();
      results[who] = node.commit({update_doc(slot, Map{{"bookedBy", "student" + std::to_string(who)}}, {{"bookedBy"}})},
                                 only_if_free);
    };
    std::thread a(book, 0, std::ref(*store_));
    std::thread b(book, 1, std::ref(*other_node));
    a.join();
    b.join();
    // Exactly one of the two bookings may succeed.
    ASSERT_NE(results[0].ok(), results[1].ok())
        << "round " << round << ": " << results[0].status().message << " / " << results[1].status().message;
    const int winner = results[0].ok() ? 0 : 1;
    // The loser fails with the check's refusal, so its check ran against the winner's booking and
    // not against the free slot.
    EXPECT_EQ(results[1 - winner].status().code, Code::kPermissionDenied);
    EXPECT_TRUE(get(slot)->fields.at("bookedBy") == Value("student" + std::to_string(winner)));
  }
}

// Two nodes create different documents in a collection allowed one document; the check counts the collection
// inside the commit, as the rules' limits do. Exactly one create may succeed.
TEST_F(PostgresDocumentStore, ACollectionLimitHoldsAgainstRacingCreates) {
  auto other_node = open_store();
  ASSERT_TRUE(other_node);
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    // A new collection each round, so every round starts empty.
    const std::string collection = "users/u" + std::to_string(round) + "/profile";
    std::barrier start(2);
    Result<backend::CommitResult> results[2] = {backend::error(Code::kInternal, ""),
                                                backend::error(Code::kInternal, "")};
    auto create = [&](int who, PgDocumentStore& node) {
      start.arrive_and_wait();
      results[who] = node.commit(
          {set_doc(collection + "/p" + std::to_string(who), {})},
          [&node, &collection](const Write&, const Document*, const Document*, const std::vector<Write>&) -> Status {
            auto n = node.count_in_write(collection);
            if (!n.ok()) return n.status();
            if (n.value() >= 1) return backend::error(Code::kResourceExhausted, "full");
            return Status::Ok();
          });
    };
    std::thread a(create, 0, std::ref(*store_));
    std::thread b(create, 1, std::ref(*other_node));
    a.join();
    b.join();
    ASSERT_NE(results[0].ok(), results[1].ok())
        << "round " << round << ": " << results[0].status().message << " / " << results[1].status().message;
    EXPECT_EQ((results[0].ok() ? results[1] : results[0]).status().code, Code::kResourceExhausted);
    auto reader = store_->reader();
    ASSERT_TRUE(reader.ok());
    int n = 0;
    // The callback counts each path and always returns true, since ++n is positive, so the whole
    // collection is counted.
    ASSERT_TRUE(reader.value()->scan_collection(collection, false, [&](const std::string&) { return ++n > 0; }).ok());
    EXPECT_EQ(n, 1);
  }
}

// Commits sharing one transaction: each sees those before it, keeps its own outcome, and a refused one leaves
// no trace; numbers follow the group's order.
TEST_F(PostgresDocumentStore, AGroupOfCommitsKeepsEachCommitsOwnOutcome) {
  // This setup commit takes number 1, so the group's numbers start at 2.
  ASSERT_TRUE(store_->commit({set_doc("group/existing", Map{{"v", 0}})}).ok());
  auto deny_secret = [](const Write& w, const Document*, const Document*, const std::vector<Write>&) -> Status {
    if (w.path.ends_with("secret"))
      return backend::error(Code::kPermissionDenied, "Missing or insufficient permissions.");
    return Status::Ok();
  };
  Write create_existing = set_doc("group/existing", Map{{"v", 9}});
  // must_exist false makes this a create of an already existing document, which fails with
  // AlreadyExists.
  create_existing.must_exist = false;
  Write bump = update_doc("group/a", Map{{"v", 2}}, {{"v"}});  // needs the group's first commit
  // Trace: commit 0 creates a (2); commit 1 updates it (3); commit 2 is refused over its secret
  // write; commit 3 fails its create; commit 4 deletes nothing; commit 5 creates d and deletes
  // existing (4).
  std::vector<GroupCommit> group(6);
  group[0].writes = {set_doc("group/a", Map{{"v", 1}})};
  group[1].writes = {bump};
  group[2].writes = {set_doc("group/b", {}), set_doc("group/secret", {})};
  group[2].check = deny_secret;
  group[3].writes = {set_doc("group/c", {}), create_existing};
  group[4].writes = {delete_doc("group/never")};
  group[5].writes = {set_doc("group/d", {}), delete_doc("group/existing")};
  group[5].check = deny_secret;
  store_->commit_group(group);

  const std::vector<Code> codes{Code::kOk, Code::kOk, Code::kPermissionDenied, Code::kAlreadyExists,
                                Code::kOk, Code::kOk};
  for (size_t i = 0; i < group.size(); ++i) {
    EXPECT_EQ(group[i].result.status().code, codes[i]) << "commit " << i << ": " << group[i].result.status().message;
  }
  // Numbered in the group's order; refused and empty commits take none.
  EXPECT_EQ(group[0].seq, 2);
  EXPECT_EQ(group[1].seq, 3);
  EXPECT_EQ(group[2].seq, 0);
  EXPECT_EQ(group[3].seq, 0);
  EXPECT_EQ(group[4].seq, 0);
  EXPECT_EQ(group[5].seq, 4);
  ASSERT_EQ(group[1].changes.size(), 1u);
  EXPECT_TRUE(group[1].changes[0].before->fields.at("v") == Value(1));
  EXPECT_TRUE(group[1].changes[0].after->fields.at("v") == Value(2));
  // Commit times keep strictly increasing within one group.
  EXPECT_GT(group[1].result->commit_time_us, group[0].result->commit_time_us);

  EXPECT_TRUE(get("group/a")->fields.at("v") == Value(2));
  EXPECT_FALSE(get("group/b"));  // its commit was refused as a whole
  // The failed create rolled back its commit's other write too.
  EXPECT_FALSE(get("group/c"));
  EXPECT_TRUE(get("group/d"));
  // The group's last commit deleted the document set up before the group.
  EXPECT_FALSE(get("group/existing"));
  // Reading after number 1 gives the group's three numbered commits.
  auto log = store_->read_changes(1, 100);
  ASSERT_TRUE(log.ok()) << log.status().message;
  ASSERT_EQ(log->size(), 3u);
  EXPECT_EQ(log.value()[0].changes[0].path, "group/a");
  EXPECT_EQ(log.value()[1].changes[0].path, "group/a");
  ASSERT_EQ(log.value()[2].changes.size(), 2u);
  EXPECT_EQ(log.value()[2].changes[1].path, "group/existing");
  EXPECT_EQ(log.value()[2].commit_time_us, group[5].result->commit_time_us);
}

// A count inside a commit of a group sees the group's earlier commits and its own earlier writes.
TEST_F(PostgresDocumentStore, CountsInAGroupSeeTheCommitsBeforeThem) {
  const std::string collection = "users/u/tickets";
  // Deletes are let through; any write leaving a document refuses once the collection already
  // holds three.
  auto at_most_three = [this, &collection](const Write&, const Document*, const Document* after,
                                           const std::vector<Write>&) -> Status {
    if (!after) return Status::Ok();
    auto n = store_->count_in_write(collection);
    if (!n.ok()) return n.status();
    if (n.value() >= 3) return backend::error(Code::kResourceExhausted, "full");
    return Status::Ok();
  };
  std::vector<GroupCommit> group(4);
  // Trace: t1 sees 0; t2 sees 1 and t3 sees 2; t4 sees 3 and is refused; after t1's delete in the
  // last commit, t5 sees 2 and is allowed.
  group[0].writes = {set_doc(collection + "/t1", {})};
  group[1].writes = {set_doc(collection + "/t2", {}), set_doc(collection + "/t3", {})};
  group[2].writes = {set_doc(collection + "/t4", {})};  // a fourth: refused
  group[3].writes = {delete_doc(collection + "/t1"), set_doc(collection + "/t5", {})};
  for (auto& c : group) c.check = at_most_three;
  store_->commit_group(group);
  EXPECT_TRUE(group[0].result.ok()) << group[0].result.status().message;
  EXPECT_TRUE(group[1].result.ok()) << group[1].result.status().message;
  EXPECT_EQ(group[2].result.status().code, Code::kResourceExhausted);
  EXPECT_TRUE(group[3].result.ok()) << group[3].result.status().message;
  std::vector<std::string> held;
  auto reader = store_->reader();
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE(reader.value()
                  ->scan_collection(collection, false,
                                    [&](const std::string& p) {
                                      held.push_back(p);
                                      return true;
                                    })
                  .ok());
  EXPECT_EQ(held, (std::vector<std::string>{collection + "/t2", collection + "/t3", collection + "/t5"}));
}

// Changes too large for a notification are announced by number only; the log holds them.
TEST_F(PostgresDocumentStore, LargeCommitsAreAnnouncedByNumberOnly) {
  auto listener = CommitListener::open(db_.url());
  ASSERT_TRUE(listener.ok()) << listener.status().message;
  // A string as long as kMaxAnnouncedChanges makes this commit's encoded changes larger than an
  // announcement may carry.
  ASSERT_TRUE(store_->commit({set_doc("big/a", Map{{"s", std::string(kMaxAnnouncedChanges, 'x')}})}).ok());
  ASSERT_TRUE(store_->commit({set_doc("big/b", Map{{"s", "small"}})}).ok());
  std::vector<Announcement> announced;
  for (int i = 0; i < 50 && announced.size() < 2; ++i) {
    auto got = listener.value()->wait(100);
    ASSERT_TRUE(got.ok()) << got.status().message;
    announced.insert(announced.end(), got->begin(), got->end());
  }
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[0].seq, 1);
  // The large commit is announced with its number only, so a listener must read its changes from
  // the log.
  EXPECT_FALSE(announced[0].changes);
  EXPECT_EQ(announced[1].seq, 2);
  // The small commit that follows still carries its changes.
  EXPECT_TRUE(announced[1].changes);
}

TEST(Announcements, PayloadsParseOnlyWhenTheyAreOurs) {
  struct Case {
    std::string payload;
    std::optional<int64_t> seq;
    std::optional<std::string> changes;
  };
  // Accepted: a positive number alone, or a number, a space and the changes, which may be empty.
  // Refused: an empty payload, a leading non-digit, junk in the number, zero, a negative number,
  // and a number too large for int64.
  const std::vector<Case> cases{
      {"12", 12, std::nullopt},
      {"12 [{\"p\":\"a/b\"}]", 12, std::string("[{\"p\":\"a/b\"}]")},
      {"12 ", 12, std::string()},
      {"", std::nullopt, std::nullopt},
      {"x12", std::nullopt, std::nullopt},
      {"12x [1]", std::nullopt, std::nullopt},
      {"0", std::nullopt, std::nullopt},
      {"-3 []", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_announcement(c.payload);
    // A refused payload must give no result at all, not a partial one.
    ASSERT_EQ(got.has_value(), c.seq.has_value()) << c.payload;
    if (!got) continue;
    EXPECT_EQ(got->seq, *c.seq) << c.payload;
    EXPECT_EQ(got->changes, c.changes) << c.payload;
  }
}

TEST_F(PostgresDocumentStore, ASnapshotReaderDoesNotSeeLaterCommits) {
  ASSERT_TRUE(store_->commit({set_doc("snap/a", Map{{"v", 1}})}).ok());
  auto reader = store_->reader();
  ASSERT_TRUE(reader.ok());
  // begin() fixes a snapshot; until end(), every read through this reader sees the database as it
  // was then.
  ASSERT_TRUE(reader.value()->begin().ok());
  auto before = reader.value()->get("snap/a");
  ASSERT_TRUE(before.ok() && before.value());
  ASSERT_TRUE(store_->commit({set_doc("snap/a", Map{{"v", 2}}), set_doc("snap/b", {})}).ok());
  auto again = reader.value()->get("snap/a");
  ASSERT_TRUE(again.ok() && again.value());
  EXPECT_TRUE(again.value()->fields.at("v") == Value(1));
  // A document created after the snapshot reads as missing.
  EXPECT_FALSE(reader.value()->get("snap/b").value());
  ASSERT_TRUE(reader.value()->end().ok());
  // After end(), the same reader sees the latest commits again.
  EXPECT_TRUE(reader.value()->get("snap/a").value()->fields.at("v") == Value(2));
}

}  // namespace
}  // namespace uvo::postgres
