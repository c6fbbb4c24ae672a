/*
 * Tests DatabaseLookup's cache against MapDatabase, whose get counts reads so each test can assert
 * how many lookups reached storage. They cover reuse within the TTL, forgetting through
 * AccessRules' write callback, which written paths forget an entry, forget_all after missed
 * changes, and a zero TTL.
 */
#include <gtest/gtest.h>

#include <map>

#include "uvo/rules/access_rules.h"

namespace uvo::rules {
namespace {

using namespace uvo::backend;

// An in-memory document map standing in for the database, counting reads.
class MapDatabase final : public Database {
 public:
  // Only get touches docs and reads; queries, counts and commits return empty results.
  std::map<std::string, Map> docs;
  int reads = 0;
  Result<std::optional<Document>> get(const std::string& path) override {
    ++reads;
    auto it = docs.find(path);
    if (it == docs.end()) return std::optional<Document>();
    return std::optional<Document>(Document{path, it->second, 1, 1});
  }
  Result<std::vector<Document>> run_query(const Query&) override { return std::vector<Document>(); }
  Result<int64_t> count(const Query&) override { return int64_t{0}; }
  Result<CommitResult> commit(std::vector<Write>) override { return CommitResult{}; }
  Result<CommitResult> run_transaction(const std::function<Result<std::vector<Write>>(TransactionReader&)>&,
                                       int) override {
    return CommitResult{};
  }
  std::string auto_id() override { return "id"; }
};

TEST(DatabaseLookup, RemembersBrieflyAndForgetsOnAClientWrite) {
  MapDatabase db;
  db.docs["studentTeacherLinks/s1"] = Map{{"teacherUid", Value("t1")}};
  db.docs["users/t1"] = Map{{"role", Value("teacher")}};
  // A 60-second TTL, so nothing expires while the test runs.
  DatabaseLookup lookup(&db, 60'000);
  AccessRules rules(lookup, [&](std::string_view p) { lookup.forget(p); });

  Caller teacher;
  teacher.signed_in = true;
  teacher.uid = "t1";
  Document song{"users/s1/songs/a", Map{{"title", Value("x")}}, 1, 1};
  // One query's twenty results cost one link read.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(rules.allow(teacher, Operation::kList, song.path, &song, nullptr));
  EXPECT_EQ(db.reads, 1);
  // The list checks did not read t1's profile: the first role_of reads it and the second is served
  // from the cache, taking reads from 1 to 2.
  EXPECT_EQ(lookup.role_of("t1"), "teacher");
  EXPECT_EQ(lookup.role_of("t1"), "teacher");
  EXPECT_EQ(db.reads, 2);

  // The student unlinks (a client write of the link): the next check reads the link again.
  Caller student;
  student.signed_in = true;
  student.uid = "s1";
  Document link{"studentTeacherLinks/s1", db.docs["studentTeacherLinks/s1"], 1, 1};
  // Allowing the delete reports it through the forget callback, dropping the cached link; once the
  // document is erased, the teacher's next list check reads the link again, finds none and is
  // refused, for a third read.
  EXPECT_TRUE(rules.allow(student, Operation::kDelete, link.path, &link, nullptr));
  db.docs.erase("studentTeacherLinks/s1");
  EXPECT_FALSE(rules.allow(teacher, Operation::kList, song.path, &song, nullptr));
  EXPECT_EQ(db.reads, 3);
}

TEST(DatabaseLookup, ForgetsTheWrittenProfileOrLinkOnly) {
  MapDatabase db;
  db.docs["users/u1"] = Map{{"role", Value("student")}};
  db.docs["studentTeacherLinks/u1"] = Map{{"teacherUid", Value("t1")}};
  DatabaseLookup lookup(&db, 60'000);
  auto reads_after = [&](const char* written) {
    lookup.forget(written);
    const int before = db.reads;
    EXPECT_EQ(lookup.role_of("u1"), "student");
    EXPECT_EQ(lookup.teacher_of("u1"), "t1");
    return db.reads - before;
  };
  (void)reads_after("");  // remember both
  // Only u1's exact profile or link path forgets, and only its own entry, costing one read that
  // refills it; deeper paths, other ids, the bare collection and a look-alike prefix cost none.
  const std::pair<const char*, int> cases[] = {
      {"users/u1/songs/s1", 0},
      {"users/u1/notes/n1", 0},
      {"users/u2", 0},
      {"users", 0},
      {"usersx/u1", 0},
      {"uvoCoinBalances/u1", 0},
      {"users/u1", 1},
      {"studentTeacherLinks/u1", 1},
      {"studentTeacherLinks/u1/x/y", 0},
  };
  for (const auto& [written, reads] : cases) EXPECT_EQ(reads_after(written), reads) << written;
}

TEST(DatabaseLookup, ForgetsEverythingWhenChangesWereMissed) {
  MapDatabase db;
  db.docs["users/u1"] = Map{{"role", Value("student")}};
  db.docs["studentTeacherLinks/u1"] = Map{{"teacherUid", Value("t1")}};
  DatabaseLookup lookup(&db, 60'000);
  EXPECT_EQ(lookup.role_of("u1"), "student");
  EXPECT_EQ(lookup.teacher_of("u1"), "t1");
  // Changed by a commit this node never heard of.
  db.docs["users/u1"] = Map{{"role", Value("teacher")}};
  db.docs.erase("studentTeacherLinks/u1");
  // Still remembered, so the stale role comes back without a read.
  EXPECT_EQ(lookup.role_of("u1"), "student");
  lookup.forget_all();
  EXPECT_EQ(lookup.role_of("u1"), "teacher");
  // The missing link document gives an empty teacher.
  EXPECT_EQ(lookup.teacher_of("u1"), "");
}

TEST(DatabaseLookup, ExpiresAfterItsTime) {
  MapDatabase db;
  db.docs["users/u1"] = Map{{"role", Value("student")}};
  DatabaseLookup lookup(&db, 0);  // nothing is remembered
  EXPECT_EQ(lookup.role_of("u1"), "student");
  db.docs["users/u1"] = Map{{"role", Value("teacher")}};
  EXPECT_EQ(lookup.role_of("u1"), "teacher");
  // The slash is refused before any read, so reads stay at 2.
  EXPECT_EQ(lookup.role_of("no/such"), "");
  EXPECT_EQ(db.reads, 2);
}

}  // namespace
}  // namespace uvo::rules
