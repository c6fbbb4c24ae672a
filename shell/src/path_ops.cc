/*
 * Lexical path helpers: joining and normalizing, splitting a path into directory, extension and
 * base name, and mapping a numeric directory code to a per-user folder. join, normalize, resolve
 * and resolve_directory pass their result through tidy, which normalizes the text and drops
 * trailing slashes without touching the file system. dirname, extname and basename report a
 * missing part as a Result error, not as an empty string. resolve_directory takes its folders from
 * GLib, which derives them from the XDG variables and the home directory.
 */
#include "uvo/shell/path_ops.h"

#include <glib.h>
#include <unistd.h>

#include <filesystem>

namespace uvo::shell::path_ops {
namespace fs = std::filesystem;

namespace {
// Normalizes lexically only, so no symlink is followed, then trims trailing slashes but keeps a
// lone "/"; an empty result becomes ".", so "a/.." gives ".".
std::string tidy(fs::path p) {
  std::string s = p.lexically_normal().generic_string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

// GLib returns null for a folder it doesn't know; that becomes an empty string, which
// resolve_directory reports as unset.
std::string from_glib(const char* dir) { return dir ? std::string(dir) : std::string(); }

// Directory of the running binary, read from the /proc/self/exe link; empty if the link can't be
// read.
std::string executable_dir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

// Empty parts are skipped, and an absolute part discards everything before it, so {"a", "/abs",
// "b"} gives "/abs/b".
std::string join(const std::vector<std::string>& parts) {
  fs::path p;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    p /= part;
  }
  return tidy(p);
}

std::string normalize(const std::string& path) { return path.empty() ? "." : tidy(fs::path(path)); }

// Works like join but starts from the current directory, so an absolute part still replaces it.
std::string resolve(const std::vector<std::string>& parts) {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  for (const auto& part : parts) {
    if (!part.empty()) p /= part;
  }
  return tidy(p);
}

// Trailing slashes are stripped first, so "/music/songs/" gives "/music"; a bare name such as
// "file" has no parent and is an error, as is "/".
Result<std::string> dirname(const std::string& path) {
  fs::path p(path);
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  fs::path parent = fs::path(s).parent_path();
  if (s.empty() || parent.empty() || s == "/") return Result<std::string>::error("Couldn't get the parent directory");
  return parent.generic_string();
}

// Returns the extension without its dot; a name with none, a trailing dot, or only a leading dot
// such as ".bashrc" yields an error.
Result<std::string> extname(const std::string& path) {
  auto ext = fs::path(path).extension().string();
  if (ext.size() < 2) return Result<std::string>::error("Couldn't get the extension of the file");
  return ext.substr(1);
}

// ext is removed only as a true suffix shorter than the name, so basename("/x/.mp3", ".mp3") keeps
// ".mp3"; "/" and ".." are errors.
Result<std::string> basename(const std::string& path, const std::string& ext) {
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  std::string name = fs::path(s).filename().string();
  if (name.empty() || name == "/" || name == "..") return Result<std::string>::error("Couldn't get the basename");
  if (!ext.empty() && name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
    name.erase(name.size() - ext.size());
  }
  return name;
}

// Purely textual: only a leading slash counts.
bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Maps the code to a base folder, then appends sub through join, so sub is normalized and an
// absolute sub replaces the base. Example: code 16, identifier "id" and sub "a/../b", with the
// cache folder at /tmp/c, give "/tmp/c/id/b".
Result<std::string> resolve_directory(int directory, const std::string& identifier, const std::string& sub) {
  std::string base;
  const std::string data = from_glib(g_get_user_data_dir());
  const std::string config = from_glib(g_get_user_config_dir());
  const std::string cache = from_glib(g_get_user_cache_dir());
  switch (directory) {
    case 1: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC)); break;
    case 2: base = cache; break;
    case 3: base = config; break;
    case 4: base = data; break;
    case 5: base = data; break;
    case 6: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)); break;
    case 7: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)); break;
    case 8: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)); break;
    case 9: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE)); break;
    case 10: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS)); break;
    case 11: base = executable_dir(); break;
    case 12: base = from_glib(g_get_tmp_dir()); break;
    case 13: base = config + "/" + identifier; break;
    case 14: base = data + "/" + identifier; break;
    case 15: base = data + "/" + identifier; break;
    case 16: base = cache + "/" + identifier; break;
    case 17: base = data + "/" + identifier + "/logs"; break;
    case 18: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)); break;
    case 19:
      // An empty XDG_BIN_HOME counts as unset and falls back to ~/.local/bin.
      base = from_glib(g_getenv("XDG_BIN_HOME"));
      if (base.empty()) base = from_glib(g_get_home_dir()) + "/.local/bin";
      break;
    case 20: base = data + "/fonts"; break;
    case 21: base = from_glib(g_get_home_dir()); break;
    case 22: base = from_glib(g_get_user_runtime_dir()); break;
    case 23: base = from_glib(g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES)); break;
    default: return Result<std::string>::error("unknown base directory " + std::to_string(directory));
  }
  // Catches a known code whose folder GLib could not supply.
  if (base.empty()) return Result<std::string>::error("unknown path: the folder is not set on this system");
  return sub.empty() ? tidy(base) : join({base, sub});
}

}  // namespace uvo::shell::path_ops
