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

// The folder that holds the rendezvous socket: "/tmp", or the value of UVO_RENDEZVOUS_DIR when it is set
// and not empty (lets tests run several copies side by side without meeting each other).
std::string rendezvous_directory();

// The rendezvous socket path: `directory` + "/" + `identifier` with every "." and "-" replaced by "_" +
// "_si.sock".
std::string rendezvous_path(std::string_view identifier, std::string_view directory = "/tmp");

// The hand-over message: the working directory, two zero bytes, then the arguments joined by single zero
// bytes.
std::string encode_hand_over(const HandOver& hand_over);

// Reads a hand-over message; an error when it has no two-zero-byte separator.
Result<HandOver> decode_hand_over(std::string_view message);

// This process's working directory ("" when it cannot be read) and command line (from /proc).
HandOver own_hand_over();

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

}  // namespace uvo::shell
