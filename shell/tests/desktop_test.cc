// The real desktop program under a private Xvfb display, driven through WebKitWebDriver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "harness.h"

namespace uvo::test {
namespace {

namespace fs = std::filesystem;

// Path of the program under test, set at build time; the fixture launches it through the driver,
// and the startup test also runs it directly.
const std::string kProgram = UVO_STUDIO_BINARY;
// Root of the static web export; the serving test compares every fetched body with the file at the
// same path under this directory.
const std::string kWebOut = UVO_WEB_OUT_DIR;

// One program, shared by the tests of this suite: a private display, a private home for the web
// view's storage, and a default handler for web, mail and phone addresses that records them.
class DesktopProgram : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. The handler files are written before the display and
  // session start, so the program finds them through the XDG_* variables it is launched with. The
  // process id in the root's name keeps runs in separate processes apart, for example
  // /tmp/uvo-shell-test-4242.
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("uvo-shell-test-" + std::to_string(getpid()));
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "cache");
    opened_ = (root_ / "opened.txt").string();
    std::string recorder = (root_ / "record-url").string();
    // The recorder appends its first argument as one line of opened_, so each address handed to
    // the default handler becomes one line that lines_of can split back out.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_ << "'\n";
    // Owner read, write and execute; without the execute bit the handler entry could not run the
    // script.
    fs::permissions(recorder, fs::perms::owner_all);
    // The entry passes the address (%u) to the recorder and claims the http, https, mailto and tel
    // schemes; NoDisplay keeps it out of menus.
    std::ofstream(root_ / "data/applications/uvo-test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Address recorder\nExec=" << recorder
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
           "x-scheme-handler/tel;\nNoDisplay=true\n";
    // Makes the recorder's entry the default for all four schemes, so any address the program
    // opens outward ends up in opened_ instead of a real browser, mail or phone program.
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/http=uvo-test-opener.desktop\nx-scheme-handler/https=uvo-test-opener.desktop\n"
        << "x-scheme-handler/mailto=uvo-test-opener.desktop\nx-scheme-handler/tel=uvo-test-opener.desktop\n";
    // Held on the heap so the display lives for the whole suite and can be stopped explicitly in
    // TearDownTestSuite.
    display_ = std::make_unique<VirtualDisplay>(VirtualDisplay::start());
    // WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS are emptied so the program is left with the
    // private X display rather than whatever the machine running the tests provides.
    env_ = {{"DISPLAY", display_->name()},
            {"XDG_DATA_HOME", (root_ / "data").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"XDG_CACHE_HOME", (root_ / "cache").string()},
            {"WAYLAND_DISPLAY", ""},
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"UVO_RENDEZVOUS_DIR", root_.string()}};
    // Starts the program with this environment and opens a WebDriver session on its window; every
    // test reaches the program through session_.
    session_ = std::make_unique<WebDriverSession>(kProgram, env_);
    // Every test starts with the first page fully loaded.
    ASSERT_TRUE(eventually(page_loaded));
  }
  // The session is dropped before the display, so the program ends while its display still exists;
  // then the whole temporary root goes.
  static void TearDownTestSuite() {
    session_.reset();
    display_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(root_, ec);
  }

  // Per-run directory holding the XDG homes, the recorder script and files the tests create.
  static inline fs::path root_;
  // Log file of the recorder: one line per address opened; tests delete it before counting.
  static inline std::string opened_;
  // Environment the program was started with.
  static inline std::map<std::string, std::string> env_;
  static inline std::unique_ptr<VirtualDisplay> display_;
  // True once the session's page has loaded; false while the driver is between documents (a navigation may
  // briefly leave it with "no such window").
  static bool page_loaded() {
    // The driver reports its errors as std::runtime_error; treating them as "not loaded yet" lets
    // eventually keep polling through a navigation.
    try {
      return session_->execute("return document.readyState").as_string() == "complete";
    } catch (const std::runtime_error&) {
      return false;
    }
  }
  static inline std::unique_ptr<WebDriverSession> session_;

  // Shows `src` in a new frame of the page, waits until the frame's body reads `text`, runs `script` there as an
  // asynchronous script (it calls its last argument with the result), and removes the frame again. WebKit's driver
  // now and then loses a frame whose first empty document its content replaces ("no such frame", "no such window"):
  // such a run starts again from the top-level page, up to three times.
  static json::value run_in_new_frame(const std::string& src, const std::string& text, const std::string& script) {
    // The WebDriver "switch to frame" endpoint: an element reference as id enters that frame, a
    // null id returns to the top-level page.
    const std::string frames = "/session/" + session_->session_id() + "/frame";
    // Counts attempts from 1; the loop ends only by returning the result or rethrowing.
    for (int attempt = 1;; ++attempt) {
      try {
        // Removes any frame left by a failed attempt and resets the flag first, so the load seen
        // below belongs to this frame only.
        session_->execute(
            "document.getElementById('uvo-test-frame')?.remove(); window.__uvoFrameLoaded = false;"
            "const f = document.createElement('iframe'); f.id = 'uvo-test-frame';"
            "f.addEventListener('load', () => { window.__uvoFrameLoaded = true; });"
            "f.src = arguments[0]; document.body.appendChild(f);",
            json::array{json::value(src)});
        // The flag is set by the frame's load event.
        if (!eventually([] { return session_->execute("return window.__uvoFrameLoaded === true").as_bool(); })) {
          throw std::runtime_error("the frame never loaded " + src);
        }
        // Finds the new frame in the top-level page and gets its element reference for the switch.
        auto frame = session_->command("POST", "/session/" + session_->session_id() + "/element",
                                       json::object{{"using", "css selector"}, {"value", "#uvo-test-frame"}});
        // From here on, execute calls run inside the frame's document.
        session_->command("POST", frames, json::object{{"id", frame}});
        std::string seen;
        // Waits for the frame's body to read exactly `text`; seen keeps the last serialized value
        // (for example null while the frame is still loading) for the failure message.
        if (!eventually([&seen, &text] {
              auto body = session_->execute(
                  "return document.readyState === 'complete' && document.body ? document.body.textContent : null");
              seen = json::serialize(body);
              return body == json::value(text);
            })) {
          throw std::runtime_error("the frame of " + src + " showed " + seen + ", not " + text);
        }
        // Runs inside the frame, so the script sees the frame's globals, not the page's.
        auto result = session_->execute_async(script);
        // Back to the top-level page first, because the frame element is removed from there.
        session_->command("POST", frames, json::object{{"id", nullptr}});
        session_->execute("document.getElementById('uvo-test-frame').remove();");
        return result;
      } catch (const std::runtime_error& e) {
        // Only lost-frame or lost-window errors are retried; any other error, or the third lost
        // one, goes to the caller. For example: attempt 1 fails with "no such frame", the driver
        // is sent back to the top level and attempt 2 starts from scratch.
        const std::string what = e.what();
        bool lost = what.find("no such frame") != std::string::npos || what.find("no such window") != std::string::npos;
        if (!lost || attempt == 3) throw;
        // Returns to the top-level page so the next attempt's script runs in the page, not in a
        // vanished frame.
        session_->command("POST", frames, json::object{{"id", nullptr}});
      }
    }
  }
};

// The X window of the program, found by its exact title.
std::string program_window(const std::string& display) {
  // xdotool's --name takes a regular expression, so the anchors require the whole title to match;
  // several matches come one per line, and errors are discarded.
  std::string out = run_capture("DISPLAY=" + display + " xdotool search --name '^Uvo Studio$' 2>/dev/null");
  // Keeps the first window id; with no match the output is empty and so is the result, which
  // callers assert against.
  return out.substr(0, out.find('\n'));
}

// Splits on '\n'. Empty lines between breaks are kept, and a last line without a break is kept
// only if it is non-empty: "a\n\nb" gives {"a", "", "b"}, "a\n" gives {"a"}, "" gives {}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// Marks the current document so that a later check can tell it is still the same page (no reload, no
// navigation away), whatever client-side routing the UI did meanwhile.
std::string mark_document(WebDriverSession& session) {
  // The counter makes each mark new within the process, so a mark set by an earlier test can never
  // match a later check.
  static int counter = 0;
  std::string mark = "mark-" + std::to_string(++counter);
  // Stored on the window object, which a reload or navigation to another document replaces, taking
  // the mark with it.
  session.execute("window.__uvoTestMark = arguments[0];", json::array{json::value(mark)});
  return mark;
}

bool same_document(WebDriverSession& session, const std::string& mark) {
  // Both the app's origin and the mark must match; any reply other than a true boolean counts as a
  // different document.
  auto v = session.execute("return location.origin === 'uvo://localhost' && window.__uvoTestMark === arguments[0];",
                           json::array{json::value(mark)});
  return v.is_bool() && v.as_bool();
}

// Checks the first page, the window's geometry, size hints, title and icon, and that the minimum
// size holds against a smaller request.
TEST_F(DesktopProgram, WindowOpensCentredWithItsTitleSizeAndMinimum) {
  // The first page the window loaded is the embedded root page (the UI may route on from there).
  EXPECT_EQ(session_->execute("return performance.getEntriesByType('navigation')[0].name").as_string(),
            "uvo://localhost/index.html");
  // Looked up by its exact title on the private display.
  std::string window = program_window(display_->name());
  ASSERT_FALSE(window.empty());
  std::string geometry = run_capture("DISPLAY=" + display_->name() + " xdotool getwindowgeometry " + window);
  // 1200 x 820 centred on the 1920 x 1080 screen.
  EXPECT_NE(geometry.find("Geometry: 1200x820"), std::string::npos) << geometry;
  // (1920 - 1200) / 2 = 360 and (1080 - 820) / 2 = 130.
  EXPECT_NE(geometry.find("Position: 360,130"), std::string::npos) << geometry;
  std::string hints = run_capture("DISPLAY=" + display_->name() + " xprop -id " + window + " WM_NORMAL_HINTS WM_NAME");
  EXPECT_NE(hints.find("minimum size: 900 by 640"), std::string::npos) << hints;
  // No maximum-size hint, so the window may grow without limit.
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
  EXPECT_NE(hints.find("\"Uvo Studio\""), std::string::npos) << hints;
  // The default window icon, 128 x 128 (set once the first page has loaded).
  std::string icon;
  // Polled, because the icon appears only after the first page has loaded; head keeps just the
  // line that gives the icon's size.
  EXPECT_TRUE(eventually([&] {
    icon = run_capture("DISPLAY=" + display_->name() + " xprop -id " + window + " _NET_WM_ICON | head -n 1");
    return icon.find("Icon (128 x 128)") != std::string::npos;
  })) << icon;

  // Asking for a smaller window than the minimum gives the minimum.
  session_->command("POST", "/session/" + session_->session_id() + "/window/rect",
                    json::object{{"width", 500}, {"height", 400}});
  // Requesting 500 x 400 should leave the inner size clamped at the 900 x 640 minimum; polled,
  // since the resize lands asynchronously.
  ASSERT_TRUE(eventually([&] {
    auto r = session_->invoke("plugin:window|inner_size");
    return r["ok"].as_bool() && r["value"].at("width") == json::value(900) &&
           r["value"].at("height") == json::value(640);
  })) << json::serialize(session_->invoke("plugin:window|inner_size"));
  // Restores the starting size, which the other tests of this suite expect (1200 x 820 in the
  // window and command checks).
  session_->command("POST", "/session/" + session_->session_id() + "/window/rect",
                    json::object{{"width", 1200}, {"height", 820}});
  ASSERT_TRUE(eventually([&] {
    auto r = session_->invoke("plugin:window|inner_size");
    return r["value"].at("width") == json::value(1200) && r["value"].at("height") == json::value(820);
  }));
}

TEST_F(DesktopProgram, ServesTheStaticExportFromTheEmbeddedTable) {
  ASSERT_EQ(session_->execute("return location.origin").as_string(), "uvo://localhost");
  std::string first_js;
  std::string first_css;
  // Takes the first .js and .css files in whatever order the iterator yields them.
  for (const auto& entry : fs::recursive_directory_iterator(kWebOut)) {
    if (!entry.is_regular_file()) continue;
    // Request path relative to the export root with forward slashes, for example "/a/b.js".
    std::string rel = "/" + fs::relative(entry.path(), kWebOut).generic_string();
    if (first_js.empty() && entry.path().extension() == ".js") first_js = rel;
    if (first_css.empty() && entry.path().extension() == ".css") first_css = rel;
  }
  // A script file must exist; a stylesheet may not, and then the last case checks the script file
  // again.
  ASSERT_FALSE(first_js.empty());
  struct Case {
    std::string request;
    std::string file;  // inside the export
    std::string content_type;
  };
  // Query strings are ignored, a directory path or a path without a trailing slash maps to its
  // index.html, and an unknown route falls back to the root index.html with status 200.
  const std::vector<Case> cases = {
      {"/index.html", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.txt", "/index.txt", "text/x-component"},
      {"/coming-soon/index.txt?_rsc=1x2y3", "/coming-soon/index.txt", "text/x-component"},
      {"/coming-soon", "/coming-soon/index.html", "text/html"},
      {"/coming-soon/", "/coming-soon/index.html", "text/html"},
      {"/404", "/404.html", "text/html"},
      {"/no/such/route/", "/index.html", "text/html"},
      {first_js + "?v=2", first_js, "text/javascript"},
      {first_css.empty() ? first_js : first_css, first_css.empty() ? first_js : first_css,
       first_css.empty() ? "text/javascript" : "text/css"},
  };
  for (const auto& c : cases) {
    // Fetches from inside the page, so the request goes through the program's own scheme; done
    // receives either status, type and body, or the error text.
    auto r = session_->execute_async(
        "const [path, done] = arguments;"
        "fetch(path).then(async (res) => done({status: res.status, type: res.headers.get('content-type'),"
        " body: await res.text()}), (e) => done({error: String(e)}));",
        json::array{json::value(c.request)});
    auto& o = r.as_object();
    ASSERT_FALSE(o.contains("error")) << c.request << ": " << json::serialize(o);
    EXPECT_EQ(o["status"], json::value(200)) << c.request;
    // rfind(prefix, 0) == 0 tests for a prefix, so "text/html; charset=utf-8" still matches
    // "text/html".
    EXPECT_EQ(std::string(o["type"].as_string()).rfind(c.content_type, 0), 0u) << c.request << " " << o["type"];
    // The served body must equal the file in the export byte for byte.
    EXPECT_TRUE(o["body"].as_string() == read_text(kWebOut + c.file)) << c.request << " is not " << c.file;
  }
}

TEST_F(DesktopProgram, ClientSideNavigationKeepsThePageAlive) {
  const std::string start = session_->url();
  // The test starts on a page of the app's own origin.
  ASSERT_EQ(start.rfind("uvo://localhost/", 0), 0u) << start;
  // The login screen: a route a signed-out user may stay on (guarded routes send such a user there).
  const std::string target = "/auth/login/";
  // The push must actually change the route for the checks below to mean anything.
  ASSERT_NE(start, "uvo://localhost" + target);
  // A value on window survives only if no new document was loaded.
  session_->execute("window.__navigationMarker = 'still-here';");
  // The router object is polled for, as it may appear only after the page's scripts have run.
  ASSERT_TRUE(eventually([] { return session_->execute("return !!(window.next && window.next.router)").as_bool(); }));
  session_->execute("window.next.router.push(arguments[0]);", json::array{json::value(target)});
  ASSERT_TRUE(eventually([&] { return session_->url() == "uvo://localhost" + target; })) << session_->url();
  // One navigation entry means no new document was loaded, and the bridge's invoke is still a
  // function after the route change.
  auto state = session_->execute(
      "return {marker: window.__navigationMarker, loads: performance.getEntriesByType('navigation').length,"
      " bridge: typeof window.__UVO_INTERNALS__.invoke};");
  EXPECT_EQ(state.at("marker"), json::value("still-here"));
  EXPECT_EQ(state.at("loads"), json::value(1));
  EXPECT_EQ(state.at("bridge"), json::value("function"));
  // Going back must return to the starting URL with the same window object, so the marker is still
  // there.
  session_->execute("window.history.back();");
  ASSERT_TRUE(eventually([&] { return session_->url() == start; })) << session_->url();
  EXPECT_EQ(session_->execute("return window.__navigationMarker").as_string(), "still-here");
}

// Each permitted command must succeed and answer with exactly the expected JSON value.
TEST_F(DesktopProgram, PermittedCommandsAnswerTruthfully) {
  struct Case {
    std::string command;
    std::string args;      // JSON
    std::string expected;  // JSON
  };
  // The expected answer for directory code 14 in the case list: the XDG data home joined with the
  // bundle identifier, serialized so it compares as a JSON string.
  const std::string app_data = json::serialize(json::value((root_ / "data" / UVO_BUNDLE_IDENTIFIER).string()));
  // The path cases trace the resolution: "/music" + "songs" + "../notes" + "a.txt" gives
  // /music/songs/../notes/a.txt, which resolves to /music/notes/a.txt.
  const std::vector<Case> cases = {
      {"plugin:app|version", "{}", R"("0.2.1")"},
      {"plugin:app|name", "{}", R"("Uvo Studio")"},
      {"plugin:app|identifier", "{}", json::serialize(json::value(UVO_BUNDLE_IDENTIFIER))},
      {"plugin:app|supports_multiple_windows", "{}", "false"},
      {"plugin:app|bundle_type", "{}", "null"},
      {"plugin:window|title", "{}", R"("Uvo Studio")"},
      {"plugin:window|inner_size", "{}", R"({"width":1200,"height":820})"},
      {"plugin:window|inner_position", R"({"label":"main"})", R"({"x":360,"y":130})"},
      {"plugin:window|is_visible", "{}", "true"},
      {"plugin:window|is_resizable", "{}", "true"},
      {"plugin:window|is_decorated", "{}", "true"},
      {"plugin:window|is_closable", "{}", "true"},
      {"plugin:window|is_maximized", "{}", "false"},
      {"plugin:window|is_fullscreen", "{}", "false"},
      {"plugin:window|scale_factor", "{}", "1.0"},
      {"plugin:window|get_all_windows", "{}", R"(["main"])"},
      {"plugin:webview|get_all_webviews", "{}", R"([{"windowLabel":"main","label":"main"}])"},
      {"plugin:webview|webview_size", "{}", R"({"width":1200,"height":820})"},
      {"plugin:path|join", R"({"paths":["/music","songs","../notes","a.txt"]})", R"("/music/notes/a.txt")"},
      {"plugin:path|basename", R"({"path":"/music/scale.mp3","ext":".mp3"})", R"("scale")"},
      {"plugin:path|extname", R"({"path":"/music/scale.mp3"})", R"("mp3")"},
      {"plugin:path|is_absolute", R"({"path":"music/scale.mp3"})", "false"},
      {"plugin:path|resolve_directory", R"({"directory":14})", app_data},
      {"plugin:deep-link|get_current", "{}", "null"},
  };
  // invoke replies with an object carrying ok and then either value or error.
  for (const auto& c : cases) {
    auto r = session_->invoke(c.command, json::parse(c.args));
    ASSERT_TRUE(r["ok"].as_bool()) << c.command << ": " << json::serialize(r);
    json::value expected = json::parse(c.expected);
    // A double is compared numerically, because the reply may be an integer (1) while "1.0" parses
    // as a double.
    if (expected.is_double()) {
      EXPECT_EQ(r["value"].to_number<double>(), expected.as_double()) << c.command;
    } else {
      EXPECT_EQ(r["value"], expected) << c.command << " answered " << json::serialize(r["value"]);
    }
  }
  // The primary monitor is the private display's 1920 x 1080 screen.
  auto monitor = session_->invoke("plugin:window|primary_monitor");
  ASSERT_TRUE(monitor["ok"].as_bool());
  EXPECT_EQ(monitor["value"].at("size"), (json::object{{"width", 1920}, {"height", 1080}}));
  // Permitted, but this platform has no native menus, trays or images.
  for (const char* command : {"plugin:menu|new", "plugin:tray|new", "plugin:image|new"}) {
    auto r = session_->invoke(command);
    EXPECT_FALSE(r["ok"].as_bool()) << command;
    EXPECT_EQ(r["error"], json::value("not supported on this platform")) << command;
  }
}

TEST_F(DesktopProgram, RefusedCommandsRejectAndLeaveTheWindowAlone) {
  // Marked before the refused commands, so any of them reloading or navigating the page shows up
  // at the end.
  const std::string mark = mark_document(*session_);
  // Besides denied commands, near-misses of a permitted one (a trailing space, a capital letter,
  // no "plugin:" prefix) show that names must match exactly.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"plugin:window|set_size", R"({"value":{"Logical":{"width":300,"height":200}}})"},
      {"plugin:window|close", "{}"},
      {"plugin:window|destroy", "{}"},
      {"plugin:window|set_title", R"({"value":"Hijacked"})"},
      {"plugin:window|minimize", "{}"},
      {"plugin:webview|create_webview_window", "{}"},
      {"plugin:deep-link|register", R"({"scheme":"redovivid"})"},
      {"plugin:deep-link|unregister", R"({"scheme":"redovivid"})"},
      {"plugin:deep-link|is_registered", R"({"scheme":"redovivid"})"},
      {"plugin:shell|execute", R"({"program":"sh"})"},
      {"plugin:fs|read_text_file", R"({"path":"/etc/passwd"})"},
      {"plugin:app|version ", "{}"},
      {"plugin:App|version", "{}"},
      {"app|version", "{}"},
  };
  // Every one must fail with an error mentioning "not allowed".
  for (const auto& [command, args] : refused) {
    auto r = session_->invoke(command, json::parse(args));
    ASSERT_FALSE(r["ok"].as_bool()) << command;
    EXPECT_NE(std::string(r["error"].as_string()).find("not allowed"), std::string::npos)
        << command << ": " << r["error"];
  }
  // None of the refused commands may have acted: the window still exists with its size, title,
  // unminimized state and the same document.
  std::string window = program_window(display_->name());
  ASSERT_FALSE(window.empty()) << "the window is gone";
  std::string geometry = run_capture("DISPLAY=" + display_->name() + " xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Geometry: 1200x820"), std::string::npos) << geometry;
  EXPECT_EQ(session_->invoke("plugin:window|title")["value"], json::value("Uvo Studio"));
  EXPECT_EQ(session_->invoke("plugin:window|is_minimized")["value"], json::value(false));
  EXPECT_TRUE(same_document(*session_, mark)) << session_->url();
}

TEST_F(DesktopProgram, OpenerOpensOnlyWebMailAndPhoneAddresses) {
  std::error_code ec;
  // Starts with no log, so only this test's addresses are counted; the error_code form ignores a
  // missing file.
  fs::remove(opened_, ec);
  struct Case {
    std::string url;
    json::value with;
    bool allowed;
  };
  // The last case names a program to open with, which is refused even for an https address.
  const std::vector<Case> cases = {
      {"https://uvostudio.com/support?from=app", nullptr, true},
      {"http://127.0.0.1:8790/auth/desktop/?provider=google", nullptr, true},
      {"mailto:support@uvostudio.com", nullptr, true},
      {"tel:+441234567890", nullptr, true},
      {"file:///etc/passwd", nullptr, false},
      {"redovivid://auth-callback#state=x", nullptr, false},
      {"javascript:alert(1)", nullptr, false},
      {"uvo://localhost/index.html", nullptr, false},
      {"https://uvostudio.com/with-program", "xterm", false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    json::object args{{"url", c.url}};
    // "with" is sent only when a case gives one.
    if (!c.with.is_null()) args["with"] = c.with;
    auto r = session_->invoke("plugin:opener|open_url", args);
    EXPECT_EQ(r["ok"].as_bool(), c.allowed) << c.url << ": " << json::serialize(r);
    if (c.allowed) expected.push_back(c.url);
  }
  // The recorder runs asynchronously, so the log is polled until it has at least one line per
  // allowed address; both lists are sorted because launches may finish in any order.
  ASSERT_TRUE(eventually([&] { return lines_of(read_text(opened_)).size() >= expected.size(); }));
  auto opened = lines_of(read_text(opened_));
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
}

// First a real click through the driver, then synthetic clicks covering each rule for which clicks
// the program takes.
TEST_F(DesktopProgram, OutwardLinksGoToTheDefaultHandler) {
  const std::string mark = mark_document(*session_);
  std::error_code ec;
  fs::remove(opened_, ec);
  // A real pointer click on a link that opens in a new window.
  session_->execute(
      "const a = document.createElement('a'); a.id = 'uvo-test-outward'; a.target = '_blank';"
      "a.href = 'https://uvostudio.com/clicked'; a.textContent = 'outward link';"
      "a.style = 'position:fixed;left:10px;top:10px;z-index:99999;font-size:24px;background:#fff';"
      "document.body.appendChild(a);");
  // The driver's click sends real pointer input to the fixed-position link.
  session_->click("#uvo-test-outward");
  ASSERT_TRUE(eventually([&] { return !read_text(opened_).empty(); }));
  // Exactly one line: the clicked address was opened once.
  EXPECT_EQ(lines_of(read_text(opened_)), std::vector<std::string>{"https://uvostudio.com/clicked"});
  // The page itself stayed where it was.
  EXPECT_TRUE(same_document(*session_, mark)) << session_->url();

  // Which clicks are taken: new-window target or Control/Shift, primary button, no Meta/Alt, outward scheme.
  struct Case {
    std::string name;
    std::string target;
    std::string href;
    std::string init;  // MouseEvent options
    bool cancelled_by_page;
    bool intercepted;
  };
  // The "cancelled by the page" case expects prevented but nothing opened: a link the page already
  // cancelled is left alone.
  const std::vector<Case> cases = {
      {"blank", "_blank", "https://uvostudio.com/1", "{}", false, true},
      {"control", "", "https://uvostudio.com/2", "{ctrlKey: true}", false, true},
      {"shift", "", "http://uvostudio.com/3", "{shiftKey: true}", false, true},
      {"mail", "_blank", "mailto:hello@uvostudio.com", "{}", false, true},
      {"phone", "_blank", "tel:+15550100", "{}", false, true},
      {"meta", "_blank", "https://uvostudio.com/4", "{metaKey: true}", false, false},
      {"alt", "_blank", "https://uvostudio.com/5", "{altKey: true}", false, false},
      {"middle button", "_blank", "https://uvostudio.com/6", "{button: 1}", false, false},
      {"own scheme", "_blank", "uvo://localhost/coming-soon/", "{}", false, false},
      {"ftp", "_blank", "ftp://uvostudio.com/7", "{}", false, false},
      {"cancelled by the page", "_blank", "https://uvostudio.com/8", "{}", true, false},
  };
  // Clears the log from the real click above before counting the synthetic ones.
  fs::remove(opened_, ec);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // The click is dispatched on a span inside the link so it bubbles through the link as a real
    // one would; init is object-literal text turned into MouseEvent options by an indirect eval.
    // For example "{ctrlKey: true}" yields bubbles, cancelable, button 0 and ctrlKey.
    auto prevented = session_->execute(
        "const [target, href, init, cancel] = arguments;"
        "const a = document.createElement('a'); a.href = href; if (target) a.target = target;"
        "const span = document.createElement('span'); a.appendChild(span); document.body.appendChild(a);"
        "if (cancel) a.addEventListener('click', (e) => e.preventDefault());"
        "const options = Object.assign({bubbles: true, cancelable: true, button: 0}, (0, eval)('(' + init + ')'));"
        "const event = new MouseEvent('click', options);"
        "let prevented = null;"
        // Runs after the shell's listener (registered before any page script): notes its decision and
        // keeps the test page from navigating.
        "window.addEventListener('click', (e) => { prevented = e.defaultPrevented; e.preventDefault(); }, {once: "
        "true});"
        "span.dispatchEvent(event); a.remove();"
        "return {prevented};",
        json::array{json::value(c.target), json::value(c.href), json::value(c.init), json::value(c.cancelled_by_page)});
    // prevented is true when the program intercepted the click or the page cancelled it: "meta"
    // gives false, "blank" and "cancelled by the page" give true.
    EXPECT_EQ(prevented.at("prevented").as_bool(), c.intercepted || c.cancelled_by_page) << c.name;
    if (c.intercepted) expected.push_back(c.href);
  }
  ASSERT_TRUE(eventually([&] { return lines_of(read_text(opened_)).size() >= expected.size(); }));
  // Let any wrongly intercepted click land before comparing: open one more address and wait for it.
  session_->invoke("plugin:opener|open_url", json::object{{"url", "https://uvostudio.com/last"}});
  // The sentinel address is expected too, so the wait below covers it.
  expected.push_back("https://uvostudio.com/last");
  ASSERT_TRUE(eventually([&] { return lines_of(read_text(opened_)).size() >= expected.size(); }));
  auto opened = lines_of(read_text(opened_));
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
  EXPECT_TRUE(same_document(*session_, mark)) << session_->url();
}

// Each case posts straight to the message handler, bypassing the bridge, and expects an error
// reply naming the fault.
TEST_F(DesktopProgram, MalformedAndOversizedMessagesGetAnErrorReply) {
  struct Case {
    std::string name;
    std::string script;  // expression producing the posted value
    std::string error_part;
  };
  // Each script is JavaScript expression text spliced into postMessage; the nested case is 100000
  // levels deep and the oversized payload pads with 5 * 1024 * 1024 = 5242880 characters. The last
  // case is well-formed JSON posted without the bridge and is refused as untrusted.
  const std::vector<Case> cases = {
      {"not JSON", "'not json'", "malformed bridge message"},
      {"no command", "'{}'", "`cmd`"},
      {"command not a string", "JSON.stringify({cmd: 5})", "`cmd`"},
      {"array", "'[1,2,3]'", "not an object"},
      {"payload not a record", "JSON.stringify({cmd: 'plugin:app|version', payload: [1]})", "`payload`"},
      {"deeply nested", "'['.repeat(100000) + ']'.repeat(100000)", "malformed bridge message"},
      {"oversized", "JSON.stringify({cmd: 'plugin:app|version', payload: {pad: 'x'.repeat(5 * 1024 * 1024)}})",
       "too large"},
      {"object instead of text", "({cmd: 'plugin:app|version'})", "expected JSON text"},
      {"without the page token", "JSON.stringify({cmd: 'plugin:app|version', payload: {}})", "untrusted"},
  };
  for (const auto& c : cases) {
    // A reply is JSON text and is parsed; a rejected promise is turned into ok: false with
    // "rejected: " before its reason, so error_part may appear in either form.
    auto r = session_->execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.webkit.messageHandlers.uvo.postMessage(" +
        c.script +
        ").then("
        "(raw) => done(JSON.parse(raw)), (e) => done({ok: false, error: 'rejected: ' + e}));");
    ASSERT_FALSE(r.at("ok").as_bool()) << c.name;
    EXPECT_NE(std::string(r.at("error").as_string()).find(c.error_part), std::string::npos)
        << c.name << ": " << r.at("error");
  }
  // A bad argument record for a real command is an error too.
  auto bad = session_->invoke("plugin:path|join", json::object{{"paths", "not-a-list"}});
  EXPECT_FALSE(bad["ok"].as_bool());
  // The program keeps running and answering.
  EXPECT_EQ(session_->invoke("plugin:app|version")["value"], json::value("0.2.1"));
}

// Walks one listener through emit, targeted emit, a different event and unlisten, then a second
// listener and an invalid name.
TEST_F(DesktopProgram, EventsReachListenersUntilTheyUnlisten) {
  // n=3 targets another label and n=4 another event, so the first listener sees only 1 and 2;
  // after both the page-side and program-side unlisten, n=5 reaches no one; the second listener
  // sees only 6; the last listen must throw for the invalid name.
  auto r = session_->execute_async(R"JS(
    const done = arguments[arguments.length - 1];
    const ipc = window.__UVO_INTERNALS__;
    const first = [], second = [];
    const until = (cond) => new Promise((resolve) => { const t = setInterval(() => { if (cond()) { clearInterval(t); resolve(); } }, 10); });
    (async () => {
      const h1 = ipc.transformCallback((e) => first.push(e));
      const id1 = await ipc.invoke('plugin:event|listen', {event: 'uvo-test/ping', target: {kind: 'Any'}, handler: h1});
      await ipc.invoke('plugin:event|emit', {event: 'uvo-test/ping', payload: {n: 1}});
      await ipc.invoke('plugin:event|emit_to', {target: {kind: 'AnyLabel', label: 'main'}, event: 'uvo-test/ping', payload: {n: 2}});
      await ipc.invoke('plugin:event|emit_to', {target: {kind: 'AnyLabel', label: 'elsewhere'}, event: 'uvo-test/ping', payload: {n: 3}});
      await ipc.invoke('plugin:event|emit', {event: 'uvo-test/other', payload: {n: 4}});
      await until(() => first.length >= 2);
      window.__UVO_EVENT_INTERNALS__.unregisterListener('uvo-test/ping', id1);
      await ipc.invoke('plugin:event|unlisten', {event: 'uvo-test/ping', eventId: id1});
      await ipc.invoke('plugin:event|emit', {event: 'uvo-test/ping', payload: {n: 5}});
      const h2 = ipc.transformCallback((e) => second.push(e));
      await ipc.invoke('plugin:event|listen', {event: 'uvo-test/ping', target: {kind: 'Any'}, handler: h2});
      await ipc.invoke('plugin:event|emit', {event: 'uvo-test/ping', payload: {n: 6}});
      await until(() => second.length >= 1);
      let badName = null;
      try { await ipc.invoke('plugin:event|listen', {event: 'bad name!', target: {kind: 'Any'}, handler: h2}); }
      catch (e) { badName = String(e); }
      done({first, second, id1, badName});
    })().catch((e) => done({error: String(e)}));
  )JS");
  // A thrown error in the script arrives as an error field instead of the results.
  const auto& o = r.as_object();
  ASSERT_FALSE(o.contains("error")) << json::serialize(o);
  const auto& first = o.at("first").as_array();
  // Exactly n=1 and n=2, in emit order.
  ASSERT_EQ(first.size(), 2u) << json::serialize(first);
  EXPECT_EQ(first[0].at("payload").at("n"), json::value(1));
  EXPECT_EQ(first[1].at("payload").at("n"), json::value(2));
  EXPECT_EQ(first[0].at("event"), json::value("uvo-test/ping"));
  // Each event carries the id that listen returned.
  EXPECT_EQ(first[0].at("id"), o.at("id1"));
  const auto& second = o.at("second").as_array();
  ASSERT_EQ(second.size(), 1u) << json::serialize(second);
  EXPECT_EQ(second[0].at("payload").at("n"), json::value(6));
  EXPECT_NE(std::string(o.at("badName").as_string()).find("invalid event name"), std::string::npos);
}

TEST_F(DesktopProgram, ClosingAnUnknownResourceIsAnError) {
  // 424242 is an id no resource has; the error must name it.
  auto r = session_->invoke("plugin:resources|close", json::object{{"rid", 424242}});
  EXPECT_FALSE(r["ok"].as_bool());
  EXPECT_NE(std::string(r["error"].as_string()).find("424242"), std::string::npos);
  // Without any rid the error names the missing field.
  auto missing = session_->invoke("plugin:resources|close", json::object());
  EXPECT_FALSE(missing["ok"].as_bool());
  EXPECT_NE(std::string(missing["error"].as_string()).find("`rid`"), std::string::npos);
}

// Asks the window to load `page` as a navigation from outside the page would (the driver's navigate);
// a refused load may end the driver's wait with an error.
void try_navigate(WebDriverSession& session, const std::string& page) {
  // Errors are swallowed; the caller judges the outcome by the marked document afterwards.
  try {
    session.navigate(page);
  } catch (const std::runtime_error&) {
  }
}

// Each page is tried twice, by the driver's navigate and by the page's own location.assign, and
// the app must remain.
TEST_F(DesktopProgram, OtherPagesNeverReplaceTheApp) {
  std::error_code ec;
  fs::remove(opened_, ec);
  // A refused load is not waited for long.
  session_->command("POST", "/session/" + session_->session_id() + "/timeouts", json::object{{"pageLoad", 20000}});
  // Only the https address should go to the default handler; a data page, look-alike host, other
  // port and local file go nowhere.
  const struct {
    std::string page;
    bool to_browser;
  } pages[] = {
      {"data:text/html,<title>remote</title><p>remote page</p>", false},
      {"uvo://localhost.evil/index.html", false},
      {"uvo://localhost:8080/index.html", false},
      {"file:///etc/hostname", false},
      {"https://uvostudio.com/from-a-navigation", true},
  };
  std::vector<std::string> expected;
  for (const auto& p : pages) {
    // A new mark for each page, so each attempt is checked on its own.
    const std::string mark = mark_document(*session_);
    try_navigate(*session_, p.page);
    // Script navigations of the page itself are held to the same rule.
    session_->execute("location.assign(arguments[0]); return true;", json::array{json::value(p.page)});
    // Any load is over when a fresh navigation to the app's own page would start: wait for the driver to
    // settle, then the page is still the marked one, with its bridge.
    ASSERT_TRUE(eventually(page_loaded)) << p.page;
    EXPECT_TRUE(same_document(*session_, mark)) << p.page << " replaced the app: " << session_->url();
    EXPECT_EQ(session_->invoke("plugin:app|name")["value"], json::value("Uvo Studio")) << p.page;
    if (p.to_browser) expected.push_back(p.page);
  }
  // Web addresses went to the default browser instead, the others nowhere (each at most once per attempt).
  ASSERT_TRUE(eventually([&] { return lines_of(read_text(opened_)).size() >= expected.size(); }));
  auto opened = lines_of(read_text(opened_));
  std::sort(opened.begin(), opened.end());
  // Both attempts may hand the same address to the handler, so duplicates are removed before
  // comparing.
  opened.erase(std::unique(opened.begin(), opened.end()), opened.end());
  EXPECT_EQ(opened, expected);
  session_->command("POST", "/session/" + session_->session_id() + "/timeouts", json::object{{"pageLoad", 300000}});
}

// Drags a file from a helper program onto the window twice: once with no page handler, once with
// one.
TEST_F(DesktopProgram, AFileDroppedOnTheWindowLeavesTheAppInPlace) {
  const std::string display = display_->name();
  // A file named as a document, whose content does not matter here.
  const fs::path file = root_ / "score.pdf";
  std::ofstream(file) << "%PDF-1.4 not really";
  const std::string uri = "file://" + file.string();
  const std::string start_url = session_->url();
  const std::string mark = mark_document(*session_);
  // Counts what reaches the page; the second drag is taken by a handler, as a screen that wants files would.
  session_->execute(
      "window.__drags = {entered: 0, over: 0, drops: 0, dropped: []};"
      "window.addEventListener('dragenter', () => { window.__drags.entered++; });"
      "window.addEventListener('dragover', () => { window.__drags.over++; });"
      "window.addEventListener('drop', () => { window.__drags.drops++; }, true);"
      "window.__takeDrops = (on) => {"
      "  const over = (e) => { e.preventDefault(); };"
      "  const drop = (e) => { e.preventDefault(); "
      "window.__drags.dropped.push(Array.from(e.dataTransfer.types).join(',')); };"
      "  if (on) { window.addEventListener('dragover', over); window.addEventListener('drop', drop); }"
      "};");
  // Starts the drag helper on the private display with the file's URI, waits for its window,
  // performs the pointer gesture with xdotool, then expects the helper to exit within 30 s and to
  // have written "drag ended"; its output goes to a file named after the drag.
  auto drag = [&](const std::string& name) {
    Child source = Child::spawn({UVO_DRAG_SOURCE_BINARY, uri}, {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}},
                                (root_ / (name + ".out")).string(), "/dev/null");
    ASSERT_TRUE(eventually([&] {
      return !run_capture("DISPLAY=" + display + " xdotool search --onlyvisible --name '^uvo-drag-source$' 2>/dev/null")
                  .empty();
    })) << name;
    // Press on the source, move across in steps (past the drag threshold, then over the web view, where small
    // moves over one element give the page its dragover events), release.
    run_capture("DISPLAY=" + display +
                " xdotool mousemove 100 50 sleep 0.3 mousedown 1 sleep 0.3 mousemove 110 55 sleep 0.2 mousemove 140 70 "
                "sleep 0.2 mousemove 400 300 sleep 0.3 mousemove 900 500 sleep 0.3 mousemove 902 502 sleep 0.3 "
                "mousemove 904 504 sleep 0.3 mousemove 906 506 sleep 0.3 mousemove 908 508 sleep 0.5 mouseup 1");
    // No value means the helper was still running after the wait.
    auto ended = source.wait_for(std::chrono::seconds(30));
    EXPECT_TRUE(ended.has_value()) << name << ": the drag did not end";
    EXPECT_NE(read_text((root_ / (name + ".out")).string()).find("drag ended"), std::string::npos) << name;
  };

  // Nothing on the page takes this drop, so whatever the window does by default with a dropped
  // file is what gets tested.
  drag("unhandled");
  // Tolerates driver errors while polling; a missing __drags (a new document) yields -1 and never
  // passes.
  ASSERT_TRUE(eventually([&] {
    try {
      return session_->execute("return window.__drags ? window.__drags.entered : -1").as_int64() >= 1;
    } catch (const std::runtime_error&) {
      return false;
    }
  })) << "the drag never reached the web view (or the page was replaced: "
      << session_->url() << ")";

  // A screen that asks for files gets the drop; by then the first drop's load, had it been allowed, had run.
  session_->execute("window.__takeDrops(true);");
  drag("handled");
  // Polled until the handler has recorded at least one drop.
  ASSERT_TRUE(eventually([&] {
    try {
      return session_->execute("return window.__drags ? window.__drags.dropped.length : -1").as_int64() >= 1;
    } catch (const std::runtime_error&) {
      return false;
    }
  })) << "the page's handler did not get the drop; page: "
      << session_->url() << " " << json::serialize(session_->execute("return window.__drags || null"));
  // The screen's handler was given the dragged data.
  EXPECT_NE(std::string(session_->execute("return window.__drags.dropped[0]").as_string()), "");
  EXPECT_TRUE(same_document(*session_, mark)) << "the dropped file replaced the app: " << session_->url();
  // The URL is unchanged and the bridge still answers.
  EXPECT_EQ(session_->url(), start_url);
  EXPECT_EQ(session_->invoke("plugin:app|version")["value"], json::value("0.2.1"));
}

TEST_F(DesktopProgram, FramesOfOtherContentGetNoBridge) {
  // Back to the root page, since earlier tests may have routed elsewhere.
  session_->navigate("uvo://localhost/index.html");
  ASSERT_TRUE(eventually(page_loaded));
  EXPECT_EQ(session_->invoke("plugin:app|name")["value"], json::value("Uvo Studio"));
  // A frame of other content inside the trusted page: no bridge, and its own messages are refused.
  auto framed = run_in_new_frame(
      "data:text/html,<p>framed</p>", "framed",
      "const done = arguments[arguments.length - 1];"
      "const bridge = typeof window.__UVO_INTERNALS__;"
      "const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.uvo;"
      "if (!handler) { done({bridge, reply: null}); return; }"
      "handler.postMessage(JSON.stringify({cmd: 'plugin:opener|open_url', payload: {url: "
      "'https://uvostudio.com/framed'}}))"
      ".then((raw) => done({bridge, reply: JSON.parse(raw)}), (e) => done({bridge, reply: {ok: false, error: "
      "String(e)}}));");
  EXPECT_EQ(framed.at("bridge"), json::value("undefined")) << json::serialize(framed);
  // Either the frame has no handler (reply null) or its message is refused as untrusted; both
  // pass.
  if (!framed.at("reply").is_null()) {
    EXPECT_FALSE(framed.at("reply").at("ok").as_bool());
    EXPECT_NE(std::string(framed.at("reply").at("error").as_string()).find("untrusted"), std::string::npos)
        << framed.at("reply");
  }

  // The shell's scheme serves its own host only: look-alike origins get "not found", and no bridge.
  for (const std::string page : {"uvo://localhost.evil/index.html", "uvo://localhost:8080/index.html"}) {
    auto globals = run_in_new_frame(page, "not found",
                                    "arguments[arguments.length - 1]("
                                    "typeof window.__UVO_INTERNALS__ + '/' + typeof window.__UVO__);");
    EXPECT_EQ(globals, json::value("undefined/undefined")) << page;
  }
}

// Runs without the fixture: each binary must fail before opening a window, exit with 101, and
// write exactly one line to stderr.
TEST(DesktopStartup, FailuresBeforeTheWindowEndWithStatus101AndOneLine) {
  struct Case {
    std::string name;
    std::string binary;
    std::map<std::string, std::string> env;
    std::vector<std::string> line_parts;
  };
  const std::vector<Case> cases = {
      // No display at all: the context failure must stop the program before it would need one.
      {"context constructor fails",
       UVO_FAILING_CONTEXT_BINARY,
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       {"generated context panicked during creation", "the compiled-in configuration is invalid"}},
      {"no display to build the application on",
       kProgram,
       {{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", ""}},
       {"error while running application", "cannot open the display"}},
  };
  for (const auto& c : cases) {
    // One error file per process, reused by each case and removed after it.
    fs::path err = fs::temp_directory_path() / ("uvo-startup-" + std::to_string(getpid()) + ".err");
    // stdout is discarded; stderr goes to the file that is checked below.
    Child child = Child::spawn({c.binary}, c.env, "/dev/null", err.string());
    auto status = child.wait_for(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << c.name;
    // A timeout leaves no status and fails above; here the status must be exactly 101.
    EXPECT_EQ(*status, 101) << c.name;
    auto lines = lines_of(read_text(err.string()));
    // Exactly one line of stderr, which must contain every listed part.
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << read_text(err.string());
    for (const auto& part : c.line_parts)
      EXPECT_NE(lines[0].find(part), std::string::npos) << c.name << ": " << lines[0];
    fs::remove(err);
  }
}

}  // namespace
}  // namespace uvo::test
