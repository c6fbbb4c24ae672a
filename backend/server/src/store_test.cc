#include "store_sqlite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
}  // namespace uvo::backend
