// The update end to end with the real program under Xvfb: installed by `make install`'s script, it finds
// a newer signed build on a release server on 127.0.0.1, offers it in the banner, downloads it, restarts
// as the new version; a bad signature leaves the installed build starting as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "release_server.h"
#include "update_fixtures.h"

namespace uvo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotes = "Faster start.";

std::string read_binary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DesktopUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<VirtualDisplay>(VirtualDisplay::start());
    // `make install`'s script, staged into the test's folder.
    std::string cmd = "PREFIX=/usr DESTDIR='" + root_.path() + "/stage' BUILD_DIR='" +
                      fs::path(UVO_STUDIO_BINARY).parent_path().parent_path().string() +
                      "' '" UVO_REPO_ROOT "/scripts/install.sh' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    program_ = root_.path() + "/stage/usr/lib/uvo-studio/uvo-studio";
    ASSERT_TRUE(fs::exists(program_));
    // The release: the 0.3.0 build in a program folder, signed with the test's key.
    auto entries = program_folder_entries("uvo-studio", "uvo-studio", "0.3.0");
    entries[2].content = read_binary(UVO_STUDIO_NEXT_BINARY);
    archive_ = make_tar_gz(entries);
  }
  void TearDown() override { display_.reset(); }

  void publish(const std::string& signature) {
    ReleaseServer::Answer archive{200, archive_};
    archive.pieces = 40;
    archive.piece_delay_ms = 100;  // a download that lasts long enough to be watched
    server_.set("/releases/uvo-studio.tar.gz", archive);
    std::string manifest = "{\"version\":\"v0.3.0\",\"notes\":\"" + std::string(kNotes) +
                           "\",\"pub_date\":\"2026-12-01T12:00:00Z\",\"platforms\":{\"linux-x86_64\":{\"url\":\"" +
                           server_.url("/releases/uvo-studio.tar.gz") + "\",\"signature\":\"" + signature + "\"}}}";
    server_.set("/releases/latest.json", {200, manifest, ReleaseServer::Framing::kContentLength, "application/json"});
  }

  Child start(int inspector_port) {
    std::map<std::string, std::string> env = {
        {"DISPLAY", display_->name()},
        {"XDG_DATA_HOME", root_.path() + "/data"},
        {"XDG_CACHE_HOME", root_.path() + "/cache"},
        {"WAYLAND_DISPLAY", ""},
        {"UVO_RENDEZVOUS_DIR", root_.path()},
        {"UVO_UPDATER_ENDPOINT", server_.url("/releases/latest.json")},
        {"UVO_UPDATER_PUBKEY", key_.public_key_base64()},
        {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(inspector_port)}};
    // Started through the command's link, as a desktop launcher does.
    return Child::spawn({root_.path() + "/stage/usr/bin/uvo-studio"}, env, "/dev/null", root_.path() + "/stderr.txt");
  }

  // The banner's text ("" when it is not shown); "" too while the page is not reachable.
  static std::string banner(WebDriverSession& s) {
    try {
      auto v = s.execute(
          "const b = document.querySelector('[data-testid=desktop-updater]'); return b ? b.textContent : '';");
      return v.is_string() ? std::string(v.as_string()) : "";
    } catch (const std::runtime_error&) {
      return "";
    }
  }

  // Clicks the banner's button named `name` with a real pointer click.
  static void click_button(WebDriverSession& s, const std::string& name) {
    s.execute(
        "document.querySelectorAll('[data-e2e-target]').forEach(e => e.removeAttribute('data-e2e-target'));"
        "const b = [...document.querySelectorAll('[data-testid=desktop-updater] button')]"
        "  .find(e => e.textContent === arguments[0] || e.title === arguments[0]);"
        "b.setAttribute('data-e2e-target', '1');",
        json::array{json::value(name)});
    s.click("[data-e2e-target]");
  }

  // Moves the page's clock `hours` ahead and gives the window focus, as returning to it later does.
  static void return_after(WebDriverSession& s, double hours) {
    s.execute(
        "const shift = arguments[0] * 3600000; const now = Date.now;"
        "Date.now = () => now() + shift; window.dispatchEvent(new Event('focus'));",
        json::array{json::value(hours)});
  }

  static std::string version_of(WebDriverSession& s) {
    auto r = s.invoke("plugin:app|version");
    return r["ok"].as_bool() ? std::string(r["value"].as_string()) : "error: " + json::serialize(r["error"]);
  }

  static bool page_ready(WebDriverSession& s) {
    return eventually([&] {
      try {
        return s.execute("return !!window.__UVO_INTERNALS__ && document.readyState === 'complete'").as_bool();
      } catch (const std::runtime_error&) {
        return false;
      }
    });
  }

  std::string stderr_text() { return read_text(root_.path() + "/stderr.txt"); }

  TempFolder root_;
  std::unique_ptr<VirtualDisplay> display_;
  ReleaseServer server_;
  MinisignKeyPair key_;
  std::string program_;
  std::string archive_;
};

TEST_F(DesktopUpdate, OfferLaterThenUpdateAndRestartAsTheNewVersion) {
  publish(key_.sign_base64(archive_));
  int inspector = free_port();
  Child program = start(inspector);
  const std::string offer = "Update availableUvo Studio 0.3.0 is ready to install. " + std::string(kNotes);
  {
    WebDriverSession session(inspector);
    ASSERT_TRUE(page_ready(session));
    EXPECT_EQ(version_of(session), "0.2.1");
    ASSERT_TRUE(eventually([&] { return banner(session).rfind(offer, 0) == 0; }, std::chrono::seconds(30)))
        << "banner: " << banner(session) << "\nstderr: " << stderr_text();
    EXPECT_EQ(server_.hits("/releases/latest.json"), 1);

    // "Later": hidden, and the same version is not offered again by the next check.
    click_button(session, "Later");
    ASSERT_TRUE(eventually([&] { return banner(session).empty(); }));
    return_after(session, 5);
    ASSERT_TRUE(eventually([&] { return server_.hits("/releases/latest.json") == 2; })) << "no check on focus";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(banner(session), "");

    // A day later it is offered again; "Update & restart" shows the download's progress.
    return_after(session, 25);
    ASSERT_TRUE(eventually([&] { return banner(session).rfind(offer, 0) == 0; }, std::chrono::seconds(30)));
    click_button(session, "Update & restart");
    std::string seen;
    ASSERT_TRUE(eventually(
        [&] {
          seen = banner(session);
          return seen.find("Updating…Downloading ") == 0 && seen.find("%") != std::string::npos;
        },
        std::chrono::seconds(30)))
        << "last banner text: " << seen;
    EXPECT_NE(seen.find("% — Uvo Studio will restart automatically."), std::string::npos) << seen;
  }
  // The new build takes the installed place, and the same process runs it.
  ASSERT_TRUE(eventually([&] { return read_binary(program_) == read_binary(UVO_STUDIO_NEXT_BINARY); },
                         std::chrono::seconds(120)))
      << "the installed program was not replaced; stderr: " << stderr_text();
  bool restarted = eventually(
      [&] {
        try {
          WebDriverSession again(inspector);
          bool ready = eventually(
              [&] {
                try {
                  return again.execute("return !!window.__UVO_INTERNALS__ && document.readyState === 'complete'")
                      .as_bool();
                } catch (const std::runtime_error&) {
                  return false;
                }
              },
              std::chrono::seconds(20));
          return ready && version_of(again) == "0.3.0";
        } catch (const std::runtime_error&) {
          return false;
        }
      },
      std::chrono::seconds(180));
  ASSERT_TRUE(restarted) << "stderr: " << stderr_text();
  EXPECT_FALSE(program.wait_for(std::chrono::milliseconds(0)).has_value()) << "the program ended instead";
  EXPECT_EQ(read_binary(program_), read_binary(UVO_STUDIO_NEXT_BINARY)) << "the installed program is the new build";
  EXPECT_TRUE(fs::exists(root_.path() + "/stage/usr/lib/uvo-studio/.uvo-studio-bundle"));
  // Nothing of the update is left beside the program folder.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(root_.path() + "/stage/usr/lib")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"uvo-studio"});
}

TEST_F(DesktopUpdate, BadSignatureShowsUpdateFailedAndTheOldBuildStillStarts) {
  publish(key_.sign_base64(archive_ + "tampered"));
  std::string before = read_binary(program_);
  int inspector = free_port();
  {
    Child program = start(inspector);
    WebDriverSession session(inspector);
    ASSERT_TRUE(page_ready(session));
    ASSERT_TRUE(eventually([&] { return banner(session).find("Update available") == 0; }, std::chrono::seconds(30)))
        << "stderr: " << stderr_text();
    click_button(session, "Update & restart");
    std::string text;
    ASSERT_TRUE(
        eventually([&] { return (text = banner(session)).find("Update failed") == 0; }, std::chrono::seconds(60)))
        << "banner: " << text;
    EXPECT_NE(text.find("signature verification failed"), std::string::npos) << text;
    EXPECT_EQ(read_binary(program_), before);
    click_button(session, "Dismiss");
    ASSERT_TRUE(eventually([&] { return banner(session).empty(); }));
    EXPECT_EQ(program.stop(), 143);
  }
  // The installed build starts as before.
  int inspector2 = free_port();
  Child again = start(inspector2);
  WebDriverSession session(inspector2);
  ASSERT_TRUE(page_ready(session));
  EXPECT_EQ(version_of(session), "0.2.1");
}

}  // namespace
}  // namespace uvo::test
