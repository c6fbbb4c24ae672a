#include "uvo/storage/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace uvo::storage {
namespace {

namespace fs = std::filesystem;

struct TempDir {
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

TEST(FileStore, PutStatReadReplaceRemove) {
  TempDir dir;
  auto store = FileStore::open(dir.path);
  ASSERT_TRUE(store.ok());
  auto& fs_ = *store.value();
  auto first = fs_.put("avatars/u1/profilePicture", "first-bytes", "image/png");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->size, 11);
  EXPECT_EQ(first->content_type, "image/png");
  EXPECT_EQ(first->token.size(), 32u);
  EXPECT_EQ(first->md5_hash, "umzyKpF+h1IyO1aFjdHhYg==") << "MD5 of \"first-bytes\"";
  // The path never becomes a file name: the only file holds the bytes under a random name.
  auto files = blobs(dir.path);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), first->blob);
  EXPECT_EQ(fs::file_size(files[0]), 11u);

  auto second = fs_.put("avatars/u1/profilePicture", "second", "image/jpeg");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->token, first->token) << "a replaced object keeps its download address";
  EXPECT_EQ(blobs(dir.path).size(), 1u) << "the old content is removed";
  auto meta = fs_.stat("avatars/u1/profilePicture");
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->content_type, "image/jpeg");
  EXPECT_EQ(fs_.read(*meta).value(), "second");

  EXPECT_FALSE(fs_.put("../escape", "x", "text/plain").ok());
  EXPECT_TRUE(fs_.remove("avatars/u1/profilePicture"));
  EXPECT_FALSE(fs_.remove("avatars/u1/profilePicture"));
  EXPECT_FALSE(fs_.stat("avatars/u1/profilePicture").has_value());
  EXPECT_TRUE(blobs(dir.path).empty());
}

TEST(FileStore, RemovePrefixTakesOnlyThatPrefixAndSurvivesReopen) {
  TempDir dir;
  {
    auto store = std::move(FileStore::open(dir.path).value());
    for (const char* p :
         {"avatars/u1/profilePicture", "feedback_attachments/u1/i/1-a.txt", "feedback_attachments/u1/i/2-b.txt",
          "feedback_attachments/u10/i/3-c.txt", "avatars/u%/profilePicture"})
      ASSERT_TRUE(store->put(p, p, "text/plain").ok()) << p;
    EXPECT_EQ(store->remove_prefix("feedback_attachments/u1/"), 2);
    EXPECT_EQ(store->remove_prefix("avatars/u%/"), 1);
  }
  auto reopened = std::move(FileStore::open(dir.path).value());
  EXPECT_TRUE(reopened->stat("avatars/u1/profilePicture").has_value());
  EXPECT_TRUE(reopened->stat("feedback_attachments/u10/i/3-c.txt").has_value());
  EXPECT_FALSE(reopened->stat("feedback_attachments/u1/i/1-a.txt").has_value());
  EXPECT_EQ(blobs(dir.path).size(), 2u);
}

}  // namespace
}  // namespace uvo::storage
