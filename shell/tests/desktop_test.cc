// The real desktop program under a private Xvfb display, driven through WebKitWebDriver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "harness.h"

namespace uvo::test {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = UVO_STUDIO_BINARY;
const std::string kWebOut = UVO_WEB_OUT_DIR;

// One program, shared by the tests of this suite: a private display, a private home for the web
// view's storage, and a default handler for web, mail and phone addresses that records them.
class DesktopProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("uvo-shell-test-" + std::to_string(getpid()));
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "cache");
    opened_ = (root_ / "opened.txt").string();
    std::string recorder = (root_ / "record-url").string();
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_ << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    std::ofstream(root_ / "data/applications/uvo-test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Address recorder\nExec=" << recorder
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
           "x-scheme-handler/tel;\nNoDisplay=true\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/http=uvo-test-opener.desktop\nx-scheme-handler/https=uvo-test-opener.desktop\n"
        << "x-scheme-handler/mailto=uvo-test-opener.desktop\nx-scheme-handler/tel=uvo-test-opener.desktop\n";
    display_ = std::make_unique<VirtualDisplay>(VirtualDisplay::start());
    env_ = {{"DISPLAY", display_->name()},
            {"XDG_DATA_HOME", (root_ / "data").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"XDG_CACHE_HOME", (root_ / "cache").string()},
            {"WAYLAND_DISPLAY", ""},
            {"DBUS_SESSION_BUS_ADDRESS", ""}};
    session_ = std::make_unique<WebDriverSession>(kProgram, env_);
    ASSERT_TRUE(eventually([] { return session_->execute("return document.readyState").as_string() == "complete"; }));
  }
  static void TearDownTestSuite() {
    session_.reset();
    display_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static inline fs::path root_;
  static inline std::string opened_;
  static inline std::map<std::string, std::string> env_;
  static inline std::unique_ptr<VirtualDisplay> display_;
  static inline std::unique_ptr<WebDriverSession> session_;
};

TEST_F(DesktopProgram, OpensTheEmbeddedRootPage) {
  EXPECT_EQ(session_->url(), "uvo://localhost/index.html");
  auto r = session_->invoke("plugin:app|version");
  EXPECT_TRUE(r["ok"].as_bool()) << json::serialize(r);
  EXPECT_EQ(r["value"], json::value("0.2.1"));
}

}  // namespace
}  // namespace uvo::test
