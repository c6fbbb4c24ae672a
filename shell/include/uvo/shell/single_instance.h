#pragma once
// One running copy of the program: the rendezvous path, the hand-over message a later copy sends to
// the first one, and the bus that passes received hand-overs on to the services that want them.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/shell/platform.h"
#include "uvo/shell/result.h"

namespace uvo::shell {

// What a later copy handed over: its working directory and its command-line arguments (the first being
// the program's own path).
struct HandOver {
  std::string working_directory;
  std::vector<std::string> arguments;
};

// The folder that holds the rendezvous socket, private to the user so that each user's copies meet their own
// first copy: $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter, else
// "${TMPDIR:-/tmp}/uvo-studio-<uid>" (made with mode 0700 when missing). An error when that folder is
// not a private folder of this user (a symbolic link, another owner, open to others): the copy then runs on
// its own. UVO_RENDEZVOUS_DIR, when set and not empty, replaces all of this (tests run copies side by side).
Result<std::string> rendezvous_directory();

// True when `path` is a folder (not a link to one) owned by this user with no access for anyone else.
bool is_private_folder(const std::string& path);

// The rendezvous socket path: `directory` + "/" + `identifier` with every "." and "-" replaced by "_" +
// "_si.sock".
std::string rendezvous_path(std::string_view identifier, std::string_view directory = "/tmp");

// The hand-over message: the working directory, two zero bytes, then the arguments joined by single zero
// bytes.
std::string encode_hand_over(const HandOver& hand_over);

// Reads a hand-over message; an error when it has no two-zero-byte separator.
Result<HandOver> decode_hand_over(std::string_view message);

// This process's working directory ("" when it cannot be read) and its command line `argv` (`argc`
// entries, as `main` received them).
HandOver own_hand_over(int argc, const char* const* argv);

// Passes hand-overs received by the single-instance service to subscribers (the deep-link service).
class HandOverBus {
 public:
  // Adds a subscriber; subscribers are called on the listener's thread, in the order they subscribed.
  void subscribe(std::function<void(const HandOver&)> subscriber);
  // Calls every subscriber with `hand_over`.
  void publish(const HandOver& hand_over) const;

 private:
  mutable std::mutex mu_;
  std::vector<std::function<void(const HandOver&)>> subscribers_;
};

// The program's handler for a later copy's hand-over, given the running copy's platform.
using SingleInstanceHandler = std::function<void(Platform& platform, const HandOver& hand_over)>;

// The program's handler: asks the main thread to focus the window labelled "main" and bring it to the
// front when it exists (a hidden or minimised window is left as it is); the hand-over is not used.
void focus_main_window(Platform& platform, const HandOver& hand_over);

// The addresses among `arguments` (the program's path excluded) whose scheme is one of `schemes`
// (compared without regard to letter case), in order.
std::vector<std::string> deep_link_addresses(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes);

// The command line a restart runs: `arguments` without the addresses of `schemes` (a "redovivid://" address
// that started this copy was handled once; run again it would be a new deep link, and it may carry a sign-in
// token that must not be copied onto another command line).
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& schemes);

}  // namespace uvo::shell
