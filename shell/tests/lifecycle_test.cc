// The real desktop program's life: closing its window, the exit and restart commands. Each test runs
// its own copy on its own display, started by the test so that its exit status can be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "harness.h"

namespace uvo::test {
namespace {

namespace fs = std::filesystem;

class DesktopLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("uvo-shell-life-" + std::to_string(getpid()));
    fs::create_directories(root_);
    display_ = std::make_unique<VirtualDisplay>(VirtualDisplay::start());
  }
  void TearDown() override {
    display_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Starts the program; with `inspector_port` it also accepts a WebDriver attached to that port.
  Child start_program(int inspector_port = 0, const std::vector<std::string>& args = {}) {
    std::map<std::string, std::string> env = {{"DISPLAY", display_->name()},
                                              {"XDG_DATA_HOME", (root_ / "data").string()},
                                              {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"UVO_RENDEZVOUS_DIR", root_.string()}};
    if (inspector_port != 0) env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector_port);
    std::vector<std::string> argv = {UVO_STUDIO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return Child::spawn(argv, env, "/dev/null", (root_ / "stderr.txt").string());
  }

  // The program's top-level windows titled "Uvo Studio" that belong to `pid`.
  std::vector<std::string> windows_of(pid_t pid) {
    std::string out = run_capture("DISPLAY=" + display_->name() + " xdotool search --onlyvisible --pid " +
                                  std::to_string(pid) + " --name '^Uvo Studio$' 2>/dev/null");
    std::vector<std::string> ids;
    std::string line;
    for (char c : out) {
      if (c == '\n') {
        if (!line.empty()) ids.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return ids;
  }

  // Process ids of the direct children of `pid` (the web engine's helper processes).
  static std::set<pid_t> children_of(pid_t pid) {
    std::set<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat = read_text(entry.path().string() + "/stat");
      auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == pid) out.insert(std::stoi(name));
    }
    return out;
  }

  // Waits until the page in the attached session carries the bridge (the program may still be starting).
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
  std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(DesktopLifecycle, ClosingTheMainWindowEndsTheProgram) {
  Child program = start_program();
  std::vector<std::string> windows;
  ASSERT_TRUE(eventually([&] { return !(windows = windows_of(program.pid())).empty(); }));
  ASSERT_EQ(windows.size(), 1u);
  request_close(display_->name(), std::stoul(windows[0]));
  auto status = program.wait_for(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "still running after its window was closed";
  EXPECT_EQ(*status, 0);
}

TEST_F(DesktopLifecycle, ExitCommandEndsWithTheGivenStatus) {
  for (int code : {0, 7}) {
    int inspector = free_port();
    Child program = start_program(inspector);
    WebDriverSession session(inspector);
    ASSERT_TRUE(bridge_ready(session));
    // The program may end before it can answer, so the call is not awaited.
    try {
      session.execute("window.__UVO_INTERNALS__.invoke('plugin:process|exit', {code: arguments[0]}); return true;",
                      json::array{code});
    } catch (const std::runtime_error&) {
      // The driver may lose the page before the script's answer comes back.
    }
    auto status = program.wait_for(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "still running after plugin:process|exit";
    EXPECT_EQ(*status, code);
  }
}

TEST_F(DesktopLifecycle, RestartStartsTheInstalledProgramAgain) {
  int inspector = free_port();
  Child program = start_program(inspector);
  ASSERT_TRUE(eventually([&] { return !windows_of(program.pid()).empty(); }));
  {
    WebDriverSession session(inspector);
    ASSERT_TRUE(bridge_ready(session));
    std::set<pid_t> helpers_before = children_of(program.pid());
    ASSERT_FALSE(helpers_before.empty());
    try {
      session.execute("window.__UVO_INTERNALS__.invoke('plugin:process|restart'); return true;");
    } catch (const std::runtime_error&) {
      // The driver may lose the page before the script's answer comes back.
    }
    // The same process runs the program again from its start: new web engine helpers and a main window.
    ASSERT_TRUE(eventually([&] {
      std::set<pid_t> helpers = children_of(program.pid());
      bool all_new = !helpers.empty() && std::none_of(helpers.begin(), helpers.end(),
                                                      [&](pid_t p) { return helpers_before.count(p) != 0; });
      return all_new && windows_of(program.pid()).size() == 1;
    })) << "no new window after plugin:process|restart; stderr: "
        << read_text((root_ / "stderr.txt").string());
  }
  EXPECT_FALSE(program.wait_for(std::chrono::milliseconds(0)).has_value()) << "the program ended instead";
  std::string cmdline = read_text("/proc/" + std::to_string(program.pid()) + "/cmdline");
  EXPECT_EQ(cmdline.substr(0, cmdline.find('\0')), UVO_STUDIO_BINARY);
}

TEST_F(DesktopLifecycle, RestartAfterADeepLinkStartHasNoCurrentDeepLink) {
  const std::string address = "redovivid://auth-callback#provider=google&id_token=secret.token.value&state=5e";
  int inspector = free_port();
  Child program = start_program(inspector, {"--keep-me", address});
  ASSERT_TRUE(eventually([&] { return !windows_of(program.pid()).empty(); }));
  {
    WebDriverSession session(inspector);
    ASSERT_TRUE(bridge_ready(session));
    auto current = session.invoke("plugin:deep-link|get_current");
    ASSERT_TRUE(current["ok"].as_bool()) << json::serialize(current);
    ASSERT_EQ(current["value"], (json::array{json::value(address)}));
    std::set<pid_t> helpers_before = children_of(program.pid());
    try {
      session.execute("window.__UVO_INTERNALS__.invoke('plugin:process|restart'); return true;");
    } catch (const std::runtime_error&) {
      // The driver may lose the page before the script's answer comes back.
    }
    ASSERT_TRUE(eventually([&] {
      std::set<pid_t> helpers = children_of(program.pid());
      return !helpers.empty() &&
             std::none_of(helpers.begin(), helpers.end(), [&](pid_t p) { return helpers_before.count(p) != 0; }) &&
             windows_of(program.pid()).size() == 1;
    })) << "no new window after plugin:process|restart; stderr: "
        << read_text((root_ / "stderr.txt").string());
  }
  // The restarted program's command line keeps the other arguments but not the address (nor its token).
  std::string cmdline = read_text("/proc/" + std::to_string(program.pid()) + "/cmdline");
  EXPECT_EQ(cmdline, std::string(UVO_STUDIO_BINARY) + std::string(1, '\0') + "--keep-me" + std::string(1, '\0'));
  EXPECT_EQ(cmdline.find("redovivid"), std::string::npos);
  WebDriverSession again(inspector);
  ASSERT_TRUE(bridge_ready(again));
  auto current = again.invoke("plugin:deep-link|get_current");
  ASSERT_TRUE(current["ok"].as_bool()) << json::serialize(current);
  EXPECT_EQ(current["value"], json::value(nullptr)) << json::serialize(current["value"]);
}

}  // namespace
}  // namespace uvo::test
