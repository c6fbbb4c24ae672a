// The rendezvous path, the hand-over message and the bus that passes hand-overs between services.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "uvo/shell/single_instance.h"

namespace uvo::shell {

namespace {

// A variable that is set but empty counts as unset.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : fallback;
}

}  // namespace

// lstat does not follow a link, so a symbolic link is refused. The folder must belong to the
// effective user and give no group or other permissions.
bool is_private_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Chosen in this order: UVO_RENDEZVOUS_DIR as given and unchecked; XDG_RUNTIME_DIR if it is
// absolute and private; else a per-user folder under TMPDIR or /tmp.
Result<std::string> rendezvous_directory() {
  std::string overridden = env_or("UVO_RENDEZVOUS_DIR", "");
  if (!overridden.empty()) return overridden;
  std::string runtime = env_or("XDG_RUNTIME_DIR", "");
  if (!runtime.empty() && runtime[0] == '/' && is_private_folder(runtime)) return runtime;
  std::string dir = env_or("TMPDIR", "/tmp");
  // env_or never returns an empty string here, so back() has a character to read.
  if (dir.back() != '/') dir += '/';
  dir += "uvo-studio-" + std::to_string(::geteuid());
  // A folder that already exists is accepted here and then has to pass the privacy check below.
  if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return Result<std::string>::error("cannot make " + dir + ": " + std::strerror(errno));
  }
  if (!is_private_folder(dir)) return Result<std::string>::error(dir + " is not a private folder of this user");
  return dir;
}

// Dots and dashes become underscores: "com.example.app.desktop" in "/run/user/1000" gives
// "/run/user/1000/com_example_app_desktop_si.sock".
std::string rendezvous_path(std::string_view identifier, std::string_view directory) {
  std::string name(identifier);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '.' || c == '-'; }, '_');
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  return path + name + "_si.sock";
}

// The layout is the working directory, two NULs, then the arguments joined by single NULs: {"/",
// {"a","b"}} gives "/\0\0a\0b".
std::string encode_hand_over(const HandOver& hand_over) {
  std::string message = hand_over.working_directory;
  message.append(2, '\0');
  for (std::size_t i = 0; i < hand_over.arguments.size(); ++i) {
    if (i > 0) message.push_back('\0');
    message += hand_over.arguments[i];
  }
  return message;
}

// The first double NUL ends the working directory, which cannot itself hold a NUL. "/\0\0a\0b"
// decodes back to "/" and {"a","b"}.
Result<HandOver> decode_hand_over(std::string_view message) {
  auto separator = message.find(std::string_view("\0\0", 2));
  if (separator == std::string_view::npos) return Result<HandOver>::error("the hand-over has no separator");
  HandOver out;
  out.working_directory = std::string(message.substr(0, separator));
  std::string_view rest = message.substr(separator + 2);
  // Nothing after the separator gives a hand-over with no arguments.
  if (rest.empty()) return out;
  while (true) {
    auto end = rest.find('\0');
    out.arguments.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

// If getcwd fails, the working directory stays empty. The arguments stop at argc or at the first
// null entry.
HandOver own_hand_over(int argc, const char* const* argv) {
  HandOver out;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) out.working_directory = cwd;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) out.arguments.emplace_back(argv[i]);
  return out;
}

void HandOverBus::subscribe(std::function<void(const HandOver&)> subscriber) {
  std::lock_guard lock(mu_);
  subscribers_.push_back(std::move(subscriber));
}

// Subscribers are copied under the lock and called outside it, so a subscriber can subscribe again
// without deadlock, and slow subscribers do not block subscribe.
void HandOverBus::publish(const HandOver& hand_over) const {
  std::vector<std::function<void(const HandOver&)>> subscribers;
  {
    std::lock_guard lock(mu_);
    subscribers = subscribers_;
  }
  for (const auto& s : subscribers) s(hand_over);
}

// Only the window labelled "main" is focused; if there is no such window, nothing happens.
void focus_main_window(Platform& platform, const HandOver&) {
  platform.post_to_main([&platform] {
    if (NativeWindow* window = platform.window("main")) window->request_focus();
  });
}

// Index 0, the program path, is skipped. Schemes are compared without regard to case, and a match
// is kept as written: "UVO:open" matches the scheme "uvo" and is returned unchanged. An argument
// that starts with a colon, or has none, is skipped.
std::vector<std::string> deep_link_addresses(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    auto colon = arg.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::string scheme = arg.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& s : schemes) {
      std::string wanted = s;
      std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
      if (scheme == wanted) {
        out.push_back(arg);
        break;
      }
    }
  }
  return out;
}

}  // namespace uvo::shell
