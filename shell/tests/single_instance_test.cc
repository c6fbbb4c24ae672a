// One running copy of the real program under Xvfb: a later launch hands its arguments over, ends with
// status 0 and brings the first copy's window forward; addresses of the program's scheme reach the page
// as "deep-link://new-url" and stay the current deep link; a stale socket is replaced; the socket goes
// when the program ends. Each test meets its copies in its own rendezvous folder (UVO_RENDEZVOUS_DIR).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "harness.h"

// After the harness: Xlib's macros (Bool, Status, …) must not reach the JSON headers.
#include <X11/Xlib.h>

namespace uvo::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// A plain window of another X client, raised over everything and holding the keyboard focus, as another
// program the user switched to would.
class ForeignWindow {
 public:
  explicit ForeignWindow(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (d_ == nullptr) throw std::runtime_error("cannot open display " + display);
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1920, 1080, 0, 0, 0);
    XMapRaised(d_, w_);
    XSync(d_, False);
    eventually([&] {
      XWindowAttributes a;
      XGetWindowAttributes(d_, w_, &a);
      return a.map_state == IsViewable;
    });
    XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    XSync(d_, False);
  }
  ~ForeignWindow() {
    XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  Window id() const { return w_; }

  // True when the keyboard focus is in `top` (or a window inside it).
  bool focus_within(Window top) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    while (focus != 0 && focus != PointerRoot) {
      if (focus == top) return true;
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d_, focus, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      focus = parent;
    }
    return false;
  }

  // True when `top` is stacked above this window.
  bool below(Window top) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &n);
    std::vector<Window> order(children, children + n);  // bottom to top
    if (children) XFree(children);
    auto mine = std::find(order.begin(), order.end(), w_);
    auto theirs = std::find(order.begin(), order.end(), top);
    return mine != order.end() && theirs != order.end() && theirs > mine;
  }

 private:
  Display* d_;
  Window w_ = 0;
};

class SingleInstanceDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("uvo-shell-si-" + std::to_string(getpid()));
    fs::create_directories(root_ / "rendezvous");
    display_ = std::make_unique<VirtualDisplay>(VirtualDisplay::start());
  }
  void TearDown() override {
    display_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::map<std::string, std::string> env(int inspector_port = 0) const {
    std::map<std::string, std::string> e = {{"DISPLAY", display_->name()},
                                            {"XDG_DATA_HOME", (root_ / "data").string()},
                                            {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                            {"WAYLAND_DISPLAY", ""},
                                            {"UVO_RENDEZVOUS_DIR", rendezvous_dir_.string()}};
    for (const auto& [k, v] : extra_env_) e[k] = v;
    if (inspector_port != 0) e["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector_port);
    return e;
  }

  // Starts a copy of the program with `args`.
  Child launch(const std::vector<std::string>& args, int inspector_port = 0, const std::string& name = "first") {
    std::vector<std::string> argv = {UVO_STUDIO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return Child::spawn(argv, env(inspector_port), "/dev/null", (root_ / (name + ".err")).string());
  }

  // The visible "Uvo Studio" windows on the display, of any process.
  std::vector<std::string> program_windows() {
    return lines_of(
        run_capture("DISPLAY=" + display_->name() + " xdotool search --onlyvisible --name '^Uvo Studio$' 2>/dev/null"));
  }

  // The rendezvous path the bundle identifier gives.
  fs::path socket_path() const {
    std::string name = UVO_BUNDLE_IDENTIFIER;
    for (char& c : name) {
      if (c == '.' || c == '-') c = '_';
    }
    return rendezvous_dir_ / (name + "_si.sock");
  }

  static bool bridge_ready(WebDriverSession& session) {
    return eventually([&] {
      try {
        return session.execute("return !!window.__UVO_INTERNALS__").as_bool();
      } catch (const std::runtime_error&) {
        return false;
      }
    });
  }

  fs::path root_;
  fs::path rendezvous_dir_ = fs::temp_directory_path() / ("uvo-shell-si-" + std::to_string(getpid())) / "rendezvous";
  std::map<std::string, std::string> extra_env_;  // overrides for the next launches ("" unsets)
  std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(SingleInstanceDesktop, LaterLaunchesHandOverEndWithZeroAndBringTheWindowForward) {
  int inspector = free_port();
  Child first = launch({}, inspector);
  WebDriverSession session(inspector);
  ASSERT_TRUE(bridge_ready(session));
  std::vector<std::string> windows;
  ASSERT_TRUE(eventually([&] { return (windows = program_windows()).size() == 1; }));
  const Window main_window = std::stoul(windows[0]);
  auto listening = session.execute_async(R"JS(
    const done = arguments[arguments.length - 1];
    const ipc = window.__UVO_INTERNALS__;
    window.__deepLinks = [];
    const handler = ipc.transformCallback((e) => window.__deepLinks.push({event: e.event, payload: e.payload}));
    ipc.invoke('plugin:event|listen', {event: 'deep-link://new-url', target: {kind: 'Any'}, handler})
      .then(() => done(true), (e) => done(String(e)));
  )JS");
  ASSERT_EQ(listening, json::value(true));

  const struct {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> addresses;  // the event's payload; none when empty
  } launches[] = {
      {"no arguments", {}, {}},
      {"the sign-in answer",
       {"redovivid://auth-callback#provider=google&id_token=a.b.c&state=1f"},
       {"redovivid://auth-callback#provider=google&id_token=a.b.c&state=1f"}},
      {"other arguments only", {"--verbose", "https://uvostudio.com/", "/tmp/file.txt"}, {}},
      {"several addresses among others",
       {"--verbose", "redovivid://one", "https://uvostudio.com/", "REDOVIVID://Two?x=1"},
       {"redovivid://one", "REDOVIVID://Two?x=1"}},
  };
  json::array expected_events;
  json::value expected_current;  // null until the first list
  for (const auto& l : launches) {
    ForeignWindow other(display_->name());
    ASSERT_TRUE(eventually([&] { return other.focus_within(other.id()); })) << l.name;
    ASSERT_TRUE(eventually([&] { return session.invoke("plugin:window|is_focused")["value"] == json::value(false); }))
        << l.name;

    Child later = launch(l.args, 0, "later");
    auto status = later.wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << l.name << ": the later copy kept running";
    EXPECT_EQ(*status, 0) << l.name << ": " << read_text((root_ / "later.err").string());

    // The first copy's window comes to the front and takes the keyboard; no second window appeared.
    EXPECT_TRUE(eventually([&] { return other.focus_within(main_window) && other.below(main_window); })) << l.name;
    EXPECT_TRUE(eventually([&] { return session.invoke("plugin:window|is_focused")["value"] == json::value(true); }))
        << l.name;
    EXPECT_EQ(program_windows(), windows) << l.name;

    if (!l.addresses.empty()) {
      json::array payload;
      for (const auto& a : l.addresses) payload.emplace_back(a);
      expected_events.push_back(json::object{{"event", "deep-link://new-url"}, {"payload", payload}});
      expected_current = payload;
      ASSERT_TRUE(eventually([&] {
        return session.execute("return window.__deepLinks.length").as_int64() >=
               static_cast<std::int64_t>(expected_events.size());
      })) << l.name;
    }
    // Every event so far, in order: launches without an address of the scheme sent none.
    EXPECT_EQ(session.execute("return window.__deepLinks"), json::value(expected_events)) << l.name;
    auto current = session.invoke("plugin:deep-link|get_current");
    ASSERT_TRUE(current["ok"].as_bool()) << json::serialize(current);
    EXPECT_EQ(current["value"], expected_current) << l.name;
  }
  EXPECT_FALSE(first.wait_for(std::chrono::milliseconds(0)).has_value()) << "the first copy ended";
}

TEST_F(SingleInstanceDesktop, AddressesOnTheFirstCopysCommandLineAreTheCurrentDeepLink) {
  int inspector = free_port();
  const std::string address = "redovivid://auth-callback#provider=google&id_token=t&state=0a";
  Child first = launch({"--ignored", address}, inspector);
  WebDriverSession session(inspector);
  ASSERT_TRUE(bridge_ready(session));
  auto current = session.invoke("plugin:deep-link|get_current");
  ASSERT_TRUE(current["ok"].as_bool()) << json::serialize(current);
  EXPECT_EQ(current["value"], (json::array{json::value(address)}));
}

// Leaves a socket file that nothing listens on, as a copy that crashed does.
void leave_stale_socket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

// True when something listens on the socket at `path`.
bool answers(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

TEST_F(SingleInstanceDesktop, StaleSocketIsReplaced) {
  leave_stale_socket(socket_path());
  ASSERT_EQ(fs::status(socket_path()).type(), fs::file_type::socket);
  ASSERT_FALSE(answers(socket_path()));

  Child first = launch({});
  std::vector<std::string> windows;
  ASSERT_TRUE(eventually([&] { return (windows = program_windows()).size() == 1; }))
      << read_text((root_ / "first.err").string());
  // The stale file was replaced by a served socket that only its owner may use.
  EXPECT_TRUE(answers(socket_path())) << "the stale socket was not replaced";
  struct stat after {};
  ASSERT_EQ(::stat(socket_path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 0777, 0600u);

  // The new socket is served: a later launch hands over and ends.
  Child later = launch({}, 0, "later");
  auto status = later.wait_for(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(program_windows().size(), 1u);
}

TEST_F(SingleInstanceDesktop, TheSocketGoesWhenTheProgramEnds) {
  const struct {
    std::string name;
    std::function<void(Child&, const std::string& window)> end;
    int status;
  } cases[] = {
      {"its window closed", [this](Child&, const std::string& w) { request_close(display_->name(), std::stoul(w)); },
       0},
      {"asked to terminate", [](Child& c, const std::string&) { ::kill(c.pid(), SIGTERM); }, 128 + SIGTERM},
      {"interrupted", [](Child& c, const std::string&) { ::kill(c.pid(), SIGINT); }, 128 + SIGINT},
  };
  for (const auto& c : cases) {
    Child program = launch({});
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return (windows = program_windows()).size() == 1; }))
        << c.name << ": " << read_text((root_ / "first.err").string());
    ASSERT_TRUE(answers(socket_path())) << c.name;
    c.end(program, windows[0]);
    auto ended = program.wait_for(std::chrono::seconds(30));
    ASSERT_TRUE(ended.has_value()) << c.name;
    EXPECT_EQ(*ended, c.status) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path()))) << c.name << ": the socket file outlived the program";
    ASSERT_TRUE(eventually([&] { return program_windows().empty(); })) << c.name;
  }
}

// Two users on one machine, each with a runtime folder of their own: each user's later copies reach that
// user's first copy, never the other's. A user without a runtime folder meets in a private folder under the
// temporary folder (not in the shared one itself).
TEST_F(SingleInstanceDesktop, EachUsersCopiesMeetInThatUsersOwnFolder) {
  std::string name = UVO_BUNDLE_IDENTIFIER;
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  name += "_si.sock";
  const fs::path runtime_a = root_ / "run-a";
  const fs::path runtime_b = root_ / "run-b";
  const fs::path tmp_c = root_ / "tmp-c";
  for (const auto& dir : {runtime_a, runtime_b, tmp_c}) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  }
  const fs::path private_c = tmp_c / ("uvo-studio-" + std::to_string(geteuid()));
  struct User {
    std::string name;
    std::map<std::string, std::string> env;
    fs::path socket;
  };
  const User users[] = {
      {"a",
       {{"UVO_RENDEZVOUS_DIR", ""}, {"XDG_RUNTIME_DIR", runtime_a.string()}, {"TMPDIR", tmp_c.string()}},
       runtime_a / name},
      {"b",
       {{"UVO_RENDEZVOUS_DIR", ""}, {"XDG_RUNTIME_DIR", runtime_b.string()}, {"TMPDIR", tmp_c.string()}},
       runtime_b / name},
      {"c", {{"UVO_RENDEZVOUS_DIR", ""}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp_c.string()}}, private_c / name},
  };
  std::vector<Child> firsts;
  for (const auto& u : users) {
    extra_env_ = u.env;
    firsts.push_back(launch({}, 0, "first-" + u.name));
    ASSERT_TRUE(eventually([&] { return program_windows().size() == firsts.size(); }))
        << u.name << ": " << read_text((root_ / ("first-" + u.name + ".err")).string());
    ASSERT_TRUE(eventually([&] { return answers(u.socket); })) << u.name << ": no socket at " << u.socket;
  }
  struct stat st {};
  ASSERT_EQ(::stat(private_c.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_c / name))) << "a socket in the shared temporary folder";
  // Each user's later copy hands over to that user's first copy and ends; nobody else's window appears.
  for (const auto& u : users) {
    extra_env_ = u.env;
    Child later = launch({"redovivid://auth-callback#state=" + u.name}, 0, "later-" + u.name);
    auto status = later.wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << u.name << ": the later copy kept running";
    EXPECT_EQ(*status, 0) << u.name;
    EXPECT_EQ(program_windows().size(), 3u) << u.name;
  }
  for (auto& f : firsts) EXPECT_FALSE(f.wait_for(std::chrono::milliseconds(0)).has_value());
  extra_env_.clear();
}

TEST_F(SingleInstanceDesktop, WithoutAUsableRendezvousEachCopyRunsOnItsOwn) {
  rendezvous_dir_ = root_ / "no-such-folder";
  Child first = launch({});
  ASSERT_TRUE(eventually([&] { return program_windows().size() == 1; }));
  Child second = launch({}, 0, "second");
  ASSERT_TRUE(eventually([&] { return program_windows().size() == 2; })) << read_text((root_ / "second.err").string());
  EXPECT_FALSE(first.wait_for(std::chrono::milliseconds(0)).has_value());
  EXPECT_FALSE(second.wait_for(std::chrono::milliseconds(0)).has_value());
}

}  // namespace
}  // namespace uvo::test
