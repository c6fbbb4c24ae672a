#include "uvo/shell/bundle_replacer.h"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace uvo::shell {
namespace {

namespace fs = std::filesystem;

// The replacement done with administrator rights. The paths arrive as arguments ($1 installed folder,
// $2 new folder) and are never part of this text. The new folder is copied beside the installed one,
// given the installed folder's owner, and swapped in; the old folder is put back on any failure.
constexpr const char* kElevatedScript = R"sh(set -eu
target=$1
staged=$2
parent=$(dirname -- "$target")
name=$(basename -- "$target")
new=$(mktemp -d -- "$parent/.$name.new.XXXXXX")
aside="$new.old"
cleanup() { rm -rf -- "$new"; }
trap cleanup EXIT
cp -a -- "$staged/." "$new/"
chown -R --reference="$target" -- "$new"
chmod --reference="$target" -- "$new"
mv -T -- "$target" "$aside"
if mv -T -- "$new" "$target"; then
  trap - EXIT
  touch -- "$target"
  rm -rf -- "$aside"
else
  mv -T -- "$aside" "$target"
  exit 1
fi
)sh";

bool permission_error(int err) { return err == EACCES || err == EPERM || err == EROFS; }

std::string errno_text(int err) { return std::strerror(err); }

// Sets the folder's modification time to now. The new build is in place by then, so a failure here
// is not a failed update.
Status touch(const std::string& path) {
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  return Status::success();
}

// Runs the elevation tool with the fixed script; true when it ran and succeeded.
bool run_elevated(const ReplaceOptions& options, const std::string& installed, const std::string& replacement) {
  std::vector<std::string> args = {
      options.elevation_tool, "/bin/sh", "-c", kElevatedScript, "sh", installed, replacement};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, options.elevation_tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Status replace_elevated(const std::string& installed, const std::string& replacement, const ReplaceOptions& options) {
  if (!run_elevated(options, installed, replacement)) return Status::error(kMoveIntoPlaceFailed);
  return Status::success();
}

}  // namespace

void remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

Result<std::string> make_staging_folder(const std::string& installed) {
  fs::path target(installed);
  std::string beside = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  if (::mkdtemp(beside.data()) != nullptr) return beside;
  if (!permission_error(errno)) {
    return Result<std::string>::error("cannot make a folder beside " + installed + ": " + errno_text(errno));
  }
  std::string temp = std::string(g_get_tmp_dir()) + "/uvo-studio-update-XXXXXX";
  if (::mkdtemp(temp.data()) != nullptr) return temp;
  return Result<std::string>::error("cannot make a temporary folder: " + errno_text(errno));
}

Status replace_bundle(const std::string& installed, const std::string& replacement, const ReplaceOptions& options) {
  struct stat st;
  if (::lstat(installed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Status::error("the installed program folder " + installed + " is missing");
  }
  // One atomic swap: the new folder takes the place, the old one takes the new one's.
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
    remove_tree(replacement);  // now the old build
    return touch(installed);
  }
  int err = errno;
  if (permission_error(err) || err == EXDEV) return replace_elevated(installed, replacement, options);
  if (err != EINVAL && err != ENOSYS) {
    return Status::error("cannot move the new program into place: " + errno_text(err));
  }
  // No swap on this file system: move the old folder aside first, and back on failure.
  std::string aside = replacement + ".old";
  if (::renameat2(AT_FDCWD, installed.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno;
    if (permission_error(err)) return replace_elevated(installed, replacement, options);
    return Status::error("cannot move the installed program aside: " + errno_text(err));
  }
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno;
    ::rename(aside.c_str(), installed.c_str());
    return Status::error("cannot move the new program into place: " + errno_text(err));
  }
  remove_tree(aside);
  return touch(installed);
}

}  // namespace uvo::shell
