/*
 * Checks the path helpers against fixed inputs, including empty parts, trailing slashes, dotfiles
 * and absolute parts. The base-directory test runs its checks in a forked child, which reports
 * through its exit status.
 */
#include "uvo/shell/path_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace uvo::shell::path_ops {
namespace {

TEST(PathOps, JoinAndNormalize) {
  const std::pair<std::vector<std::string>, std::string> joins[] = {
      {{"/music", "songs"}, "/music/songs"},
      {{"/music/", "./songs/", "../notes"}, "/music/notes"},
      {{"a", "/abs", "b"}, "/abs/b"},
      {{"a", "", "b"}, "a/b"},
      {{}, "."},
  };
  // Each pair is the input parts and the expected result; the empty list yields "." because tidy
  // turns an empty path into it.
  for (const auto& [parts, expected] : joins) EXPECT_EQ(join(parts), expected);
  const std::pair<std::string, std::string> norms[] = {
      {"/a//b/./c/../d/", "/a/b/d"}, {"", "."}, {"a/..", "."}, {"/", "/"}, {"../x", "../x"}};
  for (const auto& [in, out] : norms) EXPECT_EQ(normalize(in), out) << in;
  // resolve starts from the current directory, so "x/../y" reduces to that directory plus "/y".
  EXPECT_EQ(resolve({"x", "../y"}), std::filesystem::current_path().string() + "/y");
}

TEST(PathOps, PartsOfAPath) {
  EXPECT_EQ(dirname("/music/songs/a.mp3").value(), "/music/songs");
  EXPECT_EQ(dirname("/music/songs/").value(), "/music");
  EXPECT_FALSE(dirname("/").ok());
  EXPECT_FALSE(dirname("file").ok());
  EXPECT_EQ(extname("/x/a.tar.gz").value(), "gz");
  EXPECT_FALSE(extname("/x/README").ok());
  EXPECT_FALSE(extname("/x/.bashrc").ok());
  EXPECT_EQ(basename("/x/a.mp3").value(), "a.mp3");
  EXPECT_EQ(basename("/x/a.mp3", ".mp3").value(), "a");
  EXPECT_EQ(basename("/x/a.mp3", ".wav").value(), "a.mp3");
  EXPECT_EQ(basename("/x/dir/").value(), "dir");
  EXPECT_FALSE(basename("/").ok());
  EXPECT_TRUE(is_absolute("/a"));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute(""));
}

TEST(PathOps, BaseDirectoriesFollowTheXdgFolders) {
  setenv("XDG_DATA_HOME", "/tmp/uvo-xdg/data", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/uvo-xdg/config", 1);
  setenv("XDG_CACHE_HOME", "/tmp/uvo-xdg/cache", 1);
  // GLib reads these once; a fresh process sees them. Run the checks in a child so this process's
  // cached values do not matter.
  pid_t pid = fork();
  // Only the child evaluates; _exit ends that copy of the process without running the test
  // framework's exit handlers.
  if (pid == 0) {
    // Code 4 gives the data folder bare, while 13, 14 and 16 append the identifier; 0 and 24 are
    // outside the switch and must fail.
    bool ok = resolve_directory(14, "com.example.app.desktop").value() == "/tmp/uvo-xdg/data/com.example.app.desktop" &&
              resolve_directory(13, "id").value() == "/tmp/uvo-xdg/config/id" &&
              resolve_directory(16, "id", "a/../b").value() == "/tmp/uvo-xdg/cache/id/b" &&
              resolve_directory(4, "id").value() == "/tmp/uvo-xdg/data" && !resolve_directory(0, "id").ok() &&
              !resolve_directory(24, "id").ok();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that crashed or was killed fails WIFEXITED, so the test fails then too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace uvo::shell::path_ops
