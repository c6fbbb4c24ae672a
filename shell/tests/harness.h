#pragma once
// Test harness for the real desktop program: child processes, a private Xvfb display, and a small
// WebDriver client for WebKitWebDriver.
#include <sys/types.h>

#include <boost/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace uvo::test {

namespace json = boost::json;

// A child process, killed (SIGTERM, then SIGKILL) when the object goes away unless it ended.
class Child {
 public:
  Child() = default;
  // Starts `argv` with the current environment plus `env`; stdout/stderr go to the given files when set.
  static Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                     const std::string& stdout_path = {}, const std::string& stderr_path = {});
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();
  // The process id (0 when not started).
  pid_t pid() const { return pid_; }
  // Waits for the end; returns the exit status (or 128 + signal), or nothing when `limit` passed first.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // Sends SIGTERM and waits; returns the exit status.
  int stop();

 private:
  pid_t pid_ = 0;
};

// Repeats `condition` until it is true or `limit` passes; returns its last answer.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

// A private X server; DISPLAY is ":<number>".
class VirtualDisplay {
 public:
  // Starts Xvfb with a 1920x1080 screen on a free display number.
  static VirtualDisplay start();
  std::string name() const { return ":" + std::to_string(number_); }

 private:
  Child server_;
  int number_ = -1;
};

// A free TCP port on 127.0.0.1 (bound and released).
int free_port();

// Runs a command with /bin/sh and returns its standard output.
std::string run_capture(const std::string& command);

// Asks the X window `window_id` on `display` to close, as a window manager's close button does
// (WM_DELETE_WINDOW).
void request_close(const std::string& display, unsigned long window_id);

// Reads a whole file ("" when missing).
std::string read_text(const std::string& path);

// A WebDriver session with WebKitWebDriver driving one program.
class WebDriverSession {
 public:
  // Starts WebKitWebDriver with `env` and opens a session that launches `binary`.
  WebDriverSession(const std::string& binary, const std::map<std::string, std::string>& env);
  // Starts WebKitWebDriver attached to a program already running with WEBKIT_INSPECTOR_SERVER set to
  // 127.0.0.1:`inspector_port`, and opens a session on it.
  explicit WebDriverSession(int inspector_port);
  ~WebDriverSession();

  // The raw W3C answer's "value" of a command; throws std::runtime_error on a WebDriver error.
  json::value command(const std::string& method, const std::string& path, const json::value& body = json::object());
  // Runs a synchronous script with `args`.
  json::value execute(const std::string& script, const json::array& args = {});
  // Runs an asynchronous script (its last argument is the completion callback).
  json::value execute_async(const std::string& script, const json::array& args = {});
  // Calls a shell command through the page's bridge: {"ok":true,"value":…} or {"ok":false,"error":…}.
  json::object invoke(const std::string& command, const json::value& args = json::object());
  // The page address.
  std::string url();
  // Navigates the window.
  void navigate(const std::string& url);
  // Finds an element by CSS selector and clicks it (a real pointer click through the window).
  void click(const std::string& css);
  std::string session_id() const { return session_; }

 private:
  void open_session(const json::value& capabilities);
  Child driver_;
  int port_ = 0;
  std::string session_;
};

}  // namespace uvo::test
