#include "uvo/shell/bundle_replacer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "update_fixtures.h"

namespace uvo::shell {
namespace {

namespace fs = std::filesystem;

void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A name with spaces, quotes and shell syntax: it must reach every step as one plain path.
constexpr const char* kAwkwardName = "Uvo Studio $(touch pwned) 'q' \"d\" ;x";

// Commands that stop and allow changes in a folder for this user: write permission, or for the
// super-user (whom permissions do not bind) the immutable attribute.
std::string lock_command(const std::string& folder) {
  return (::geteuid() == 0 ? "chattr +i '" : "chmod u-w '") + folder + "'";
}
std::string unlock_command(const std::string& folder) {
  return (::geteuid() == 0 ? "chattr -i '" : "chmod u+w '") + folder + "'";
}

class BundleReplacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = root_.path() + "/apps";
    installed_ = parent_ + "/" + kAwkwardName;
    write(installed_ + "/uvo-studio", "old program");
    write(installed_ + "/old-only", "old");
    auto staging = make_staging_folder(installed_);
    ASSERT_TRUE(staging.ok()) << staging.error_message();
    staging_ = staging.value();
    replacement_ = staging_ + "/unpacked/app";
    write(replacement_ + "/uvo-studio", "new program");
    write(replacement_ + "/lib/new-only", "new");
    // An old modification time, to see the touch.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, installed_.c_str(), times, 0);
  }

  // A stand-in for the elevation tool: records its arguments, then runs the command with the parent
  // folder made writable for the time of the command (or refuses, as a dismissed password prompt does).
  std::string fake_elevation_tool(bool grant) {
    std::string path = root_.path() + "/fake-pkexec";
    std::ofstream tool(path);
    tool << "#!/bin/sh\n"
         << "printf '%s\\n' \"$#\" > '" << root_.path() << "/elevation-args'\n";
    if (!grant) {
      tool << "exit 126\n";
    } else {
      tool << unlock_command(parent_) << "\n\"$@\"\nrc=$?\n" << lock_command(parent_) << "\nexit $rc\n";
    }
    tool.close();
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  void TearDown() override { unlock(); }
  void lock() { ASSERT_EQ(std::system(lock_command(parent_).c_str()), 0); }
  void unlock() { std::system((unlock_command(parent_) + " 2>/dev/null").c_str()); }

  std::string tree() const { return test::describe_tree(installed_); }

  test::TempFolder root_;
  std::string parent_, installed_, staging_, replacement_;
};

TEST_F(BundleReplacerTest, SwapsTheNewFolderInAndRemovesTheOld) {
  EXPECT_EQ(fs::path(staging_).parent_path(), fs::path(parent_)) << "staged beside the installed folder";
  auto st = replace_bundle(installed_, replacement_);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_EQ(tree(), "lib/\nlib/new-only=new\nuvo-studio=new program\n");
  EXPECT_FALSE(fs::exists(replacement_)) << "the old build is gone from the staging folder";
  struct stat info;
  ASSERT_EQ(::stat(installed_.c_str(), &info), 0);
  EXPECT_GT(info.st_mtime, 1000000000 + 1000) << "the folder was touched";
  EXPECT_FALSE(fs::exists(root_.path() + "/pwned"));
}

TEST_F(BundleReplacerTest, MissingInstalledFolderChangesNothing) {
  auto st = replace_bundle(parent_ + "/not-installed", replacement_);
  EXPECT_FALSE(st.ok);
  EXPECT_TRUE(fs::exists(replacement_ + "/uvo-studio"));
  EXPECT_FALSE(fs::exists(parent_ + "/not-installed"));
}

TEST_F(BundleReplacerTest, ReadOnlyParentGoesThroughTheElevationTool) {
  // The update is staged where this user may write when the parent folder is not writable.
  lock();
  auto temp_staging = make_staging_folder(installed_);
  ASSERT_TRUE(temp_staging.ok());
  EXPECT_NE(fs::path(temp_staging.value()).parent_path(), fs::path(parent_));
  std::string replacement = temp_staging.value() + "/app";
  fs::rename(replacement_, replacement);

  // Refused (the user dismissed the password prompt): the Part's text, nothing changed.
  ReplaceOptions refused{fake_elevation_tool(false)};
  auto st = replace_bundle(installed_, replacement, refused);
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(st.message, kMoveIntoPlaceFailed);
  EXPECT_EQ(tree(), "old-only=old\nuvo-studio=old program\n");

  // Granted: the fixed script gets the two paths as its own arguments (sh -c SCRIPT sh A B: 6 words).
  ReplaceOptions granted{fake_elevation_tool(true)};
  st = replace_bundle(installed_, replacement, granted);
  ASSERT_TRUE(st.ok) << st.message;
  std::ifstream args(root_.path() + "/elevation-args");
  std::string count;
  std::getline(args, count);
  EXPECT_EQ(count, "6");
  EXPECT_EQ(tree(), "lib/\nlib/new-only=new\nuvo-studio=new program\n");
  EXPECT_FALSE(fs::exists(root_.path() + "/pwned"));
  EXPECT_FALSE(fs::exists(parent_ + "/pwned"));
  // Only the installed folder is left in the parent (the copy and the old build are gone).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(parent_)) ++entries;
  EXPECT_EQ(entries, 2) << "the installed folder and the (now empty) first staging folder";
  remove_tree(temp_staging.value());
  unlock();
}

TEST_F(BundleReplacerTest, MissingElevationToolIsTheSameFailure) {
  lock();
  ReplaceOptions missing{root_.path() + "/no-such-tool"};
  test::TempFolder elsewhere;
  fs::create_directories(elsewhere.path() + "/app");
  auto st = replace_bundle(installed_, elsewhere.path() + "/app", missing);
  EXPECT_EQ(st.message, kMoveIntoPlaceFailed);
  EXPECT_EQ(tree(), "old-only=old\nuvo-studio=old program\n");
}

}  // namespace
}  // namespace uvo::shell
