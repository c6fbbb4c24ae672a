/*
 * Tests unpack_tar_gz and the two containment checks with archives built by test::make_tar_gz.
 * Results are compared through test::describe_tree, which lists folders with a trailing "/", links
 * as name->target and files as name=content.
 */
#include "uvo/shell/archive_unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "update_fixtures.h"

namespace uvo::shell {
namespace {

using test::TarEntry;
using Kind = TarEntry::Kind;

TEST(ArchiveUnpackTest, UnpacksFilesFoldersAndInsideLinks) {
  test::TempFolder dest;
  // The hard link's target is given as a name from the archive root, not relative to the link.
  auto archive = test::make_tar_gz({
      {"app/", Kind::kFolder, "", 0755},
      {"app/bin/", Kind::kFolder, "", 0755},
      {"app/bin/run", Kind::kFile, "#!/bin/sh\n", 04755},
      {"app/data.txt", Kind::kFile, "data", 0644},
      {"app/bin/data", Kind::kSymlink, "../data.txt"},
      {"app/copy.txt", Kind::kHardlink, "app/data.txt"},
  });
  auto st = unpack_tar_gz(archive, dest.path());
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_EQ(
      test::describe_tree(dest.path()),
      "app/\napp/bin/\napp/bin/data->../data.txt\napp/bin/run=#!/bin/sh\n\napp/copy.txt=data\napp/data.txt=data\n");
  struct stat info;
  ASSERT_EQ(::stat((dest.path() + "/app/bin/run").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  // The file was archived with mode 04755; the execute bit survives the unpack, but the
  // set-user-id bit is cut by the 0777 mask.
  EXPECT_FALSE(info.st_mode & S_ISUID) << "set-user-id is never restored";
}

TEST(ArchiveUnpackTest, RefusesEntriesThatLeaveTheFolder) {
  struct Case {
    const char* what;
    std::vector<TarEntry> entries;
  } cases[] = {
      {"dot-dot name", {{"app/", Kind::kFolder}, {"app/../../escaped", Kind::kFile, "x"}}},
      {"leading dot-dot", {{"../escaped", Kind::kFile, "x"}}},
      {"absolute name", {{"/tmp/uvo-escaped-absolute", Kind::kFile, "x"}}},
      {"absolute link", {{"app/", Kind::kFolder}, {"app/etc", Kind::kSymlink, "/etc"}}},
      {"link climbing out", {{"app/", Kind::kFolder}, {"app/up", Kind::kSymlink, "../../outside"}}},
      {"link climbing through a link",
       {{"app/", Kind::kFolder}, {"app/here", Kind::kSymlink, "."}, {"app/out", Kind::kSymlink, "here/../../x"}}},
      {"hard link outside", {{"app/", Kind::kFolder}, {"app/passwd", Kind::kHardlink, "../../etc/passwd"}}},
      {"write through a link",
       {{"app/", Kind::kFolder}, {"app/sub", Kind::kSymlink, "."}, {"app/sub/file", Kind::kFile, "x"}}},
  };
  // Each case unpacks into dest inside a fresh root, so an entry that climbs one level out would
  // land in root, where the checks look.
  for (const auto& c : cases) {
    test::TempFolder root;
    std::string dest = root.path() + "/dest";
    std::filesystem::create_directory(dest);
    auto st = unpack_tar_gz(test::make_tar_gz(c.entries), dest);
    EXPECT_FALSE(st.ok) << c.what;
    // Nothing appeared beside the destination folder.
    EXPECT_EQ(test::describe_tree(root.path()).find("escaped"), std::string::npos) << c.what;
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/outside")) << c.what;
  }
  // The absolute-name case would write outside any temporary folder, so its path is checked once
  // after all cases.
  EXPECT_FALSE(std::filesystem::exists("/tmp/uvo-escaped-absolute"));
}

TEST(ArchiveUnpackTest, RefusesDamagedOrForeignData) {
  test::TempFolder dest;
  auto good = test::make_tar_gz({{"app/", Kind::kFolder}, {"app/f", Kind::kFile, std::string(5000, 'x')}});
  EXPECT_FALSE(unpack_tar_gz("not an archive", dest.path()).ok);
  // Half of a valid archive fails while reading the compressed data.
  EXPECT_FALSE(unpack_tar_gz(good.substr(0, good.size() / 2), dest.path()).ok);
  // The 5000-byte file alone exceeds a 100-byte total limit.
  UnpackLimits small;
  small.max_total_bytes = 100;
  test::TempFolder dest2;
  EXPECT_FALSE(unpack_tar_gz(good, dest2.path(), small).ok);
}

TEST(ArchiveUnpackTest, ContainmentRules) {
  EXPECT_TRUE(is_contained_entry_name("a/b/c"));
  EXPECT_TRUE(is_contained_entry_name("./a"));
  EXPECT_FALSE(is_contained_entry_name(""));
  EXPECT_FALSE(is_contained_entry_name("."));
  EXPECT_FALSE(is_contained_entry_name("a/../../b"));
  EXPECT_FALSE(is_contained_entry_name("a/.."));
  // For link "a/b/l", two folders lie above the link, so one or two leading ".." pass and a third
  // fails.
  EXPECT_TRUE(is_contained_link("a/b/l", "../c"));
  EXPECT_TRUE(is_contained_link("a/b/l", "../../c"));
  EXPECT_FALSE(is_contained_link("a/b/l", "../../../c"));
  // A link at the root has depth 0, so a single ".." already leaves the tree.
  EXPECT_FALSE(is_contained_link("l", ".."));
  // A ".." after a normal part is refused, even though here it would only return to "a".
  EXPECT_FALSE(is_contained_link("a/l", "x/../../y"));
  EXPECT_FALSE(is_contained_link("a/l", "/abs"));
}

}  // namespace
}  // namespace uvo::shell
