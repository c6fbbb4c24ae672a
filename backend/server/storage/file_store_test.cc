/*
 * Checks object-path validation, then runs each store test once per engine through a parameterized
 * fixture. One engine keeps files and SQLite under a temporary folder; the other uses a fresh
 * PostgreSQL database created in SetUp. Calling open() again gives a second, independent store on
 * the same data, which the tests use for reopening and sharing. stored_contents counts the kept
 * contents, so replacements and removals can be seen to free them.
 */
#include "uvo/storage/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "test_cluster.h"
#include "uvo/postgres/connection.h"

namespace uvo::storage {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  // A random number picks the folder name; the destructor removes the folder with everything the
  // store wrote.
  fs::path path = fs::temp_directory_path() / ("uvo-files-" + std::to_string(std::random_device{}()));
  ~TempDir() { fs::remove_all(path); }
};

// Every regular file under `dir` (the blobs), with its size.
std::vector<fs::path> blobs(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::recursive_directory_iterator(dir / "blobs"))
    if (e.is_regular_file()) out.push_back(e.path());
  return out;
}

TEST(ValidObjectPath, AcceptsNamesAndRefusesTraversalAndJunk) {
  struct Case {
    std::string path;
    bool ok;
  };
  const Case cases[] = {
      {"avatars/u1/profilePicture", true},
      {"feedback_attachments/u1/i1/1700000000000-my file (1).pdf", true},
      {"feedback_attachments/u1/i1/1700000000000-résumé.pdf", true},
      {"../etc/passwd", false},
      {"avatars/../../x", false},
      {"avatars/./x", false},
      {"/avatars/u1", false},
      {"avatars//u1", false},
      {"avatars/u1/", false},
      {"", false},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
      {"bad\xff"
       "utf8",
       false},
      {std::string(1025, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_object_path(c.path), c.ok) << c.path;
}

// The engine under test: files and SQLite under a temporary folder, or a fresh PostgreSQL database.
using postgres::testing::Engine;

class FileStoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::kPostgres) {
      pg_ = std::make_unique<postgres::testing::TestDatabase>();
      ASSERT_TRUE(pg_->status().ok()) << pg_->status().message;
    }
  }
  // A store on this test's folder or database; opening twice gives two nodes (or two runs) on it.
  std::unique_ptr<FileStore> open() {
    auto opened = GetParam() == Engine::kPostgres ? FileStore::open_postgres(pg_->url()) : FileStore::open(dir_.path);
    EXPECT_TRUE(opened.ok()) << opened.status().message;
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }
  // How many contents are kept (blob files, or rows holding bytes).
  size_t stored_contents() {
    // On the file engine each blob file is one content.
    if (GetParam() == Engine::kFiles) return blobs(dir_.path).size();
    auto conn = postgres::Connection::open(pg_->url());
    EXPECT_TRUE(conn.ok());
    auto rows = (*conn)->query("SELECT count(*) FROM storage_objects WHERE length(content) >= 0");
    return rows.ok() ? static_cast<size_t>(rows->integer(0, 0)) : 0;
  }

  TempDir dir_;
  std::unique_ptr<postgres::testing::TestDatabase> pg_;
};

TEST_P(FileStoreTest, PutStatReadReplaceRemove) {
  auto store = open();
  ASSERT_TRUE(store);
  auto& fs_ = *store;
  auto first = fs_.put("avatars/u1/profilePicture", "first-bytes", "image/png");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->size, 11);
  EXPECT_EQ(first->content_type, "image/png");
  // The token is a fresh random hex string of 32 characters for a new path.
  EXPECT_EQ(first->token.size(), 32u);
  EXPECT_EQ(first->md5_hash, "umzyKpF+h1IyO1aFjdHhYg==") << "MD5 of \"first-bytes\"";
  EXPECT_EQ(stored_contents(), 1u);
  if (GetParam() == Engine::kFiles) {
    // The path never becomes a file name: the only file holds the bytes under a random name.
    auto files = blobs(dir_.path);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), first->blob);
    EXPECT_EQ(fs::file_size(files[0]), 11u);
  }

  auto second = fs_.put("avatars/u1/profilePicture", "second", "image/jpeg");
  ASSERT_TRUE(second.ok());
  // Replacing the content keeps the token and creation time from the existing row while type and
  // content change.
  EXPECT_EQ(second->token, first->token) << "a replaced object keeps its download address";
  EXPECT_EQ(second->created_ms, first->created_ms);
  EXPECT_EQ(stored_contents(), 1u) << "the old content is removed";
  // The first meta still names the old blob, which put unlinked after storing the new row, so
  // reading it gives not-found.
  EXPECT_EQ(fs_.read(*first).status().code, backend::Code::kNotFound) << "the replaced version is gone";
  auto meta = fs_.stat("avatars/u1/profilePicture");
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->content_type, "image/jpeg");
  EXPECT_EQ(meta->token, first->token);
  EXPECT_EQ(fs_.read(*meta).value(), "second");

  // An empty content type is stored as the generic binary type, and 8 bytes including a NUL and
  // 0xFF come back unchanged.
  auto untyped = fs_.put("avatars/u2/profilePicture", std::string("\0binary\xff", 8), "");
  ASSERT_TRUE(untyped.ok());
  EXPECT_EQ(untyped->content_type, "application/octet-stream");
  EXPECT_EQ(fs_.read(*fs_.stat("avatars/u2/profilePicture")).value(), std::string("\0binary\xff", 8));

  EXPECT_EQ(fs_.put("../escape", "x", "text/plain").status().code, backend::Code::kInvalidArgument);
  EXPECT_TRUE(fs_.remove("avatars/u1/profilePicture"));
  // The second remove finds no row and returns false.
  EXPECT_FALSE(fs_.remove("avatars/u1/profilePicture"));
  EXPECT_FALSE(fs_.stat("avatars/u1/profilePicture").has_value());
  EXPECT_EQ(stored_contents(), 1u);
  EXPECT_TRUE(fs_.remove("avatars/u2/profilePicture"));
  EXPECT_EQ(stored_contents(), 0u);
}

TEST_P(FileStoreTest, RemovePrefixTakesOnlyThatPrefixAndSurvivesReopen) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    for (const char* p :
         {"avatars/u1/profilePicture", "feedback_attachments/u1/i/1-a.txt", "feedback_attachments/u1/i/2-b.txt",
          "feedback_attachments/u10/i/3-c.txt", "avatars/u%/profilePicture", "avatars/u_/profilePicture"})
      ASSERT_TRUE(store->put(p, p, "text/plain").ok()) << p;
    // Each object's content is its own path, so sizes are path lengths. The two u1 attachments are
    // 33 bytes each (66), and the 34-byte u10 one brings the total to 100. The trailing slash
    // keeps u10 out of u1/.
    EXPECT_EQ(store->bytes_under("feedback_attachments/u1/"), 66);
    EXPECT_EQ(store->bytes_under("feedback_attachments/"), 100);
    EXPECT_EQ(store->bytes_under("nothing/"), 0);
    EXPECT_EQ(store->remove_prefix("feedback_attachments/u1/"), 2);
    // '%' is compared literally, so only avatars/u%/ goes, while u_ and u1 stay.
    EXPECT_EQ(store->remove_prefix("avatars/u%/"), 1);
  }
  auto reopened = open();
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(reopened->stat("avatars/u1/profilePicture").has_value());
  EXPECT_TRUE(reopened->stat("avatars/u_/profilePicture").has_value());
  EXPECT_TRUE(reopened->stat("feedback_attachments/u10/i/3-c.txt").has_value());
  EXPECT_FALSE(reopened->stat("feedback_attachments/u1/i/1-a.txt").has_value());
  // Six objects minus two attachments and one avatar leave three contents, still there after
  // reopening.
  EXPECT_EQ(stored_contents(), 3u);
}

TEST_P(FileStoreTest, AFileUploadedThroughOneStoreIsReadThroughAnother) {
  auto one = open();
  auto two = open();
  ASSERT_TRUE(one && two);
  const std::string bytes(300 * 1024, 'x');
  // 300 KiB written through one store and then read through the other, which shares the same data.
  auto put = one->put("feedback_attachments/u1/i/1-big.bin", bytes, "application/octet-stream");
  ASSERT_TRUE(put.ok());
  auto meta = two->stat("feedback_attachments/u1/i/1-big.bin");
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->token, put->token);
  EXPECT_EQ(two->read(*meta).value(), bytes);
  EXPECT_EQ(two->bytes_under("feedback_attachments/u1/"), 300 * 1024);
  // Replacements racing through both keep one object with one token.
  std::vector<std::thread> writers;
  for (int i = 0; i < 6; ++i) {
    // Odd i writes through one and even i through two. Every content is a single digit, so
    // whichever put lands last leaves a one-byte object.
    writers.emplace_back([&, i] { (void)(i % 2 ? *one : *two).put("avatars/u9/p", std::to_string(i), "text/plain"); });
  }
  for (auto& w : writers) w.join();
  auto final_meta = one->stat("avatars/u9/p");
  ASSERT_TRUE(final_meta.has_value());
  EXPECT_EQ(two->stat("avatars/u9/p")->token, final_meta->token);
  EXPECT_EQ(one->read(*final_meta).value().size(), 1u);
  // Removal through one store is visible to the other's stat.
  EXPECT_TRUE(two->remove("avatars/u9/p"));
  EXPECT_FALSE(one->stat("avatars/u9/p").has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, FileStoreTest, ::testing::Values(Engine::kFiles, Engine::kPostgres),
                         [](const auto& info) { return postgres::testing::engine_name(info.param); });

}  // namespace
}  // namespace uvo::storage
