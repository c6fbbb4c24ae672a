/*
 * Implements the harness declared in harness.h: child processes that lead their own process group,
 * polling helpers, a private Xvfb server, small shell/file/X11 utilities, and a WebDriver client
 * built on libcurl. A Child owns one pid; moving it hands the pid over, and destroying or
 * overwriting it stops that process. VirtualDisplay starts Xvfb through Child::spawn and reads
 * back the display number the server writes to a pipe. WebDriverSession picks a port with
 * free_port, spawns WebKitWebDriver as a Child, waits for its /status through eventually, then
 * opens a session. Every later call goes through command, which wraps the private http helper and
 * returns the W3C "value"; execute, invoke, url, navigate and click all put session_ into their
 * paths.
 */
#include "harness.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace uvo::test {

Child Child::spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const std::string& stdout_path, const std::string& stderr_path) {
  // Builds the environment as a map: the current variables first, then `env` on top, so a key in
  // `env` replaces the inherited one; an empty value removes the key instead, e.g.
  // {"WAYLAND_DISPLAY", ""} drops an inherited WAYLAND_DISPLAY.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv(*e);
    auto eq = kv.find('=');
    // Inherited entries without '=' are skipped.
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty()) {
      merged.erase(k);
    } else {
      merged[k] = v;
    }
  }
  // env_strings and args own the characters that envp and argp point into, so they must outlive
  // posix_spawnp; neither vector grows after the pointers are taken.
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // argv is copied because posix_spawnp wants char* rather than the const char* a const string
  // gives.
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty path leaves the stream inherited from the test process; otherwise the descriptor is
  // opened on the file, truncated on each spawn.
  if (!stdout_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Process group 0 with SETPGROUP makes the child lead a new group whose id equals its pid, which
  // is what lets stop() signal -pid and reach the child's own descendants.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  Child child;
  // posix_spawnp searches PATH for argp[0], so bare names such as "Xvfb" work; on failure the file
  // actions and attributes are still released before the throw.
  int rc = posix_spawnp(&child.pid_, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return child;
}

// The moved-from object is left with pid 0 so its destructor does not stop the process this one
// now owns.
Child::Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = 0; }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // Assigning over a live child first stops it, which can take up to 5 s; a default-constructed
    // target has pid 0 and stops nothing.
    if (pid_ > 0) stop();
    pid_ = other.pid_;
    other.pid_ = 0;
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0) stop();
}

namespace {
// Folds a waitpid status into one number as a shell does: the exit code, or 128 plus the signal,
// e.g. SIGTERM (15) gives 143; -1 when neither applies.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
}  // namespace

// Polls waitpid with WNOHANG every 20 ms instead of blocking, so the limit holds; a zero limit
// still checks once, and after a reap pid_ is 0 and later calls return nothing.
std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = 0;
      return decode_status(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Returns -1 when nothing runs; otherwise escalates from SIGTERM with 5 s of grace to SIGKILL and
// a blocking wait.
int Child::stop() {
  if (pid_ <= 0) return -1;
  pid_t pid = pid_;
  ::kill(-pid, SIGTERM);  // the child's own process group (its helpers too)
  ::kill(pid, SIGTERM);
  // wait_for has already reset pid_ when the child ended in time.
  if (auto st = wait_for(std::chrono::seconds(5))) return *st;
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  pid_ = 0;
  return decode_status(status);
}

// Tests the condition before any sleep, so it runs at least once even with a zero limit; the 50 ms
// pause bounds the polling rate.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Xvfb's -displayfd makes the server pick a free display number and write it, ending in a newline,
// to the given descriptor, here the write end of the pipe inherited by the child.
VirtualDisplay VirtualDisplay::start() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  VirtualDisplay d;
  std::string fd_arg = std::to_string(fds[1]);
  // -noreset: by default the server resets when its last client leaves and refuses connections meanwhile,
  // so a program started right after another one ended could fail with "cannot open the display".
  d.server_ =
      Child::spawn({"Xvfb", "-displayfd", fd_arg, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, {},
                   "/dev/null", "/dev/null");
  // The parent's copy of the write end must be closed, or read would never see end of file if Xvfb
  // exited without writing, and the loop below would block.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Empty means the pipe closed before any digit arrived.
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  d.number_ = std::stoi(number);
  return d;
}

// Binding port 0 lets the kernel choose a port, read back through getsockname; the socket is then
// closed so the caller can bind that port.
int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(s);
    throw std::runtime_error("cannot bind a loopback port");
  }
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  close(s);
  return port;
}

// popen runs the command through /bin/sh; when it cannot start, the empty string returned looks
// the same as a command with no output, and pclose's status is dropped.
std::string run_capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Sends the ClientMessage a window manager's close button produces: type WM_PROTOCOLS with
// WM_DELETE_WINDOW in the first data word; XFlush pushes it out before the connection closes.
void request_close(const std::string& display, unsigned long window_id) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) throw std::runtime_error("cannot open display " + display);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window_id;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window_id, False, NoEventMask, &ev);
  XFlush(d);
  XCloseDisplay(d);
}

// A file that cannot be opened yields an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// libcurl write callback: appends each block to the std::string given as CURLOPT_WRITEDATA and
// returns the full byte count, since any other value makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One HTTP exchange with the driver; returns (status, body).
std::pair<long, std::string> http(const std::string& method, const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  std::string response;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // GET sends no body; every other method sends the serialized JSON, DELETE included with an empty
  // string.
  if (method != "GET") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  // Each request is capped at 120 s, so a hung driver or async script fails instead of stalling
  // the test.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // A transport failure such as a refused connection or timeout comes back as status 0 with
  // libcurl's error text.
  if (rc != CURLE_OK) return {0, curl_easy_strerror(rc)};
  return {status, response};
}

}  // namespace

// Launch mode: the driver starts `binary` itself, with no extra arguments.
WebDriverSession::WebDriverSession(const std::string& binary, const std::map<std::string, std::string>& env) {
  port_ = free_port();
  driver_ = Child::spawn({"WebKitWebDriver", "--port=" + std::to_string(port_)}, env, "/dev/null", "/dev/null");
  open_session(json::object{{"webkitgtk:browserOptions", json::object{{"binary", binary}, {"args", json::array()}}}});
}

// Attach mode: --target points the driver at a running inspector server, so the capabilities stay
// empty.
WebDriverSession::WebDriverSession(int inspector_port) {
  port_ = free_port();
  driver_ = Child::spawn(
      {"WebKitWebDriver", "--port=" + std::to_string(port_), "--target=127.0.0.1:" + std::to_string(inspector_port)},
      {}, "/dev/null", "/dev/null");
  open_session(json::object());
}

void WebDriverSession::open_session(const json::value& capabilities) {
  std::string base = "http://127.0.0.1:" + std::to_string(port_);
  // Waits, up to eventually's default 60 s, for the freshly spawned driver to answer /status with
  // 200.
  if (!eventually([&] { return http("GET", base + "/status", "").first == 200; })) {
    throw std::runtime_error("WebKitWebDriver did not start");
  }
  json::value value;
  // An attached program may still be starting its inspector server: retry until it answers.
  bool opened = eventually([&] {
    try {
      value = command("POST", "/session", json::object{{"capabilities", json::object{{"alwaysMatch", capabilities}}}});
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  });
  if (!opened) throw std::runtime_error("no WebDriver session");
  // session_ is set only here, after success; the destructor uses it to decide whether to send
  // DELETE.
  session_ = std::string(value.at("sessionId").as_string());
}

// The body runs before member driver_ is destroyed, so the driver is still alive to receive the
// DELETE; any error is swallowed.
WebDriverSession::~WebDriverSession() {
  if (!session_.empty()) {
    try {
      http("DELETE", "http://127.0.0.1:" + std::to_string(port_) + "/session/" + session_, "");
    } catch (...) {
    }
  }
}

json::value WebDriverSession::command(const std::string& method, const std::string& path, const json::value& body) {
  std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  auto [status, text] = http(method, url, json::serialize(body));
  if (status == 0) throw std::runtime_error("WebDriver unreachable: " + text);
  json::value parsed = json::parse(text);
  if (status != 200) throw std::runtime_error("WebDriver " + path + " failed: " + text);
  // W3C wraps each result as {"value": ...}; only that member is returned, and object's operator[]
  // yields null when it is absent.
  return parsed.as_object()["value"];
}

json::value WebDriverSession::execute(const std::string& script, const json::array& args) {
  return command("POST", "/session/" + session_ + "/execute/sync", json::object{{"script", script}, {"args", args}});
}

json::value WebDriverSession::execute_async(const std::string& script, const json::array& args) {
  return command("POST", "/session/" + session_ + "/execute/async", json::object{{"script", script}, {"args", args}});
}

// A missing bridge is reported as {ok:false,error:'no bridge'} instead of a script error, and
// undefined becomes null so done() always gets JSON; only WebDriver-level failures throw.
json::object WebDriverSession::invoke(const std::string& cmd, const json::value& args) {
  auto v = execute_async(
      "const [cmd, args, done] = arguments;"
      "if (!window.__UVO_INTERNALS__) { done({ok: false, error: 'no bridge'}); return; }"
      "window.__UVO_INTERNALS__.invoke(cmd, args).then("
      "  (value) => done({ok: true, value: value === undefined ? null : value}),"
      "  (error) => done({ok: false, error: String(error)}));",
      json::array{json::value(cmd), args});
  return v.as_object();
}

std::string WebDriverSession::url() { return std::string(command("GET", "/session/" + session_ + "/url").as_string()); }

void WebDriverSession::navigate(const std::string& url) {
  command("POST", "/session/" + session_ + "/url", json::object{{"url", url}});
}

void WebDriverSession::click(const std::string& css) {
  auto el =
      command("POST", "/session/" + session_ + "/element", json::object{{"using", "css selector"}, {"value", css}});
  // The element reference is an object with one key, the W3C element identifier; its first
  // member's value is the element id.
  std::string id(el.as_object().begin()->value().as_string());
  command("POST", "/session/" + session_ + "/element/" + id + "/click", json::object());
}

}  // namespace uvo::test
