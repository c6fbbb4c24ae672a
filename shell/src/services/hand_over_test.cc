/*
 * Tests the pieces that let a later launch of the program pass its working directory and arguments
 * to a copy already running, and then end: the socket path and folder where they meet, the
 * NUL-separated hand-over message, the launch's own hand-over, and which arguments count as deep
 * links. The SingleInstance fixture builds whole applications in this process around
 * RecordingPlatform, whose exit only records the code. For the length of each test, the fixture
 * points UVO_RENDEZVOUS_DIR at a folder named after the process. Hand-overs arrive on the
 * listener's own thread, so tests collect them under a shared mutex and poll with wait_until.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

namespace fs = std::filesystem;

// Dots and dashes in the identifier become underscores and "_si.sock" is appended; a trailing
// slash on the folder is not doubled, so "/tmp/" with "com.example.my-app.desktop" gives
// "/tmp/com_example_my_app_desktop_si.sock".
TEST(Rendezvous, PathFromTheBundleIdentifier) {
  const struct {
    std::string identifier;
    std::string directory;
    std::string path;
  } cases[] = {
      {"com.uvostudio.app.desktop", "/tmp", "/tmp/com_uvostudio_app_desktop_si.sock"},
      {"com.uvo-studio.app.desktop", "/tmp", "/tmp/com_uvo_studio_app_desktop_si.sock"},
      {"com.example.my-app.desktop", "/tmp/", "/tmp/com_example_my_app_desktop_si.sock"},
      {"plain", "/run/user/1000", "/run/user/1000/plain_si.sock"},
  };
  for (const auto& c : cases) EXPECT_EQ(rendezvous_path(c.identifier, c.directory), c.path) << c.identifier;
}

// Sets (or, for nullptr, unsets) environment variables for one scope and puts the old values back.
class ScopedEnv {
 public:
  // Each old value is read before the variable is touched; a variable that was unset is saved as
  // nullopt, so the destructor unsets it again instead of leaving it set to an empty string.
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // Names are copied into strings, so restoring does not depend on the pointers handed to the
  // constructor.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Rendezvous, DirectoryIsPrivateToTheUser) {
  // The process id in the name keeps parallel test runs apart, and remove_all clears what an
  // interrupted earlier run left behind.
  fs::path root = fs::temp_directory_path() / ("uvo-rendezvous-dir-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "runtime");
  // Mode 0700 is the accepted form of a runtime folder; the 0777 open-runtime below is the
  // rejected one.
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directories(root / "open-runtime");
  fs::permissions(root / "open-runtime", fs::perms::all, fs::perm_options::replace);
  // The per-user folder name expected under TMPDIR: "uvo-studio-" followed by the effective uid.
  const std::string mine = "uvo-studio-" + std::to_string(geteuid());
  // Temporary folders where the per-user folder already exists in an unsafe form.
  fs::create_directories(root / "tmp-open" / mine);
  // A per-user folder that already exists with mode 0777 must be refused rather than reused.
  fs::permissions(root / "tmp-open" / mine, fs::perms::all, fs::perm_options::replace);
  fs::create_directories(root / "tmp-link" / "elsewhere");
  fs::permissions(root / "tmp-link" / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
  // Here the per-user name is a symbolic link to a 0700 folder, and it must still be refused even
  // though the target itself is private.
  fs::create_directory_symlink(root / "tmp-link" / "elsewhere", root / "tmp-link" / mine);
  fs::create_directories(root / "tmp-foreign" / mine);
  fs::permissions(root / "tmp-foreign" / mine, fs::perms::owner_all, fs::perm_options::replace);
  // Changing the owner needs privilege; when chown fails, the foreign-owner case at the end is
  // skipped.
  const bool can_chown = ::chown((root / "tmp-foreign" / mine).c_str(), 65534, 65534) == 0;

  const std::string runtime = (root / "runtime").string();
  const std::string open_runtime = (root / "open-runtime").string();
  const std::string fresh_tmp = (root / "tmp-fresh").string();
  // fresh_tmp exists but holds no per-user folder, so the first case that falls back to it makes
  // rendezvous_directory create one; later cases find it already there and must accept it.
  fs::create_directories(fresh_tmp);
  const struct {
    std::string name;
    // These are pointers so that nullptr can reach ScopedEnv and mean the variable is unset.
    const char* override_dir;
    const char* runtime_dir;
    std::string tmp_dir;
    std::string want;  // "" = refused
  } cases[] = {
      {"the test override wins", "/var/tmp/x", runtime.c_str(), fresh_tmp, "/var/tmp/x"},
      {"the user's runtime folder", nullptr, runtime.c_str(), fresh_tmp, runtime},
      {"an empty override is no override", "", runtime.c_str(), fresh_tmp, runtime},
      {"a runtime folder open to others is not used", nullptr, open_runtime.c_str(), fresh_tmp, fresh_tmp + "/" + mine},
      {"a relative runtime folder is not used", nullptr, "relative/run", fresh_tmp, fresh_tmp + "/" + mine},
      {"no runtime folder: a private folder under TMPDIR", nullptr, nullptr, fresh_tmp, fresh_tmp + "/" + mine},
      {"the per-user folder open to others", nullptr, nullptr, (root / "tmp-open").string(), ""},
      {"the per-user folder is a symbolic link", nullptr, nullptr, (root / "tmp-link").string(), ""},
  };
  for (const auto& c : cases) {
    // All three variables are set for every case, so nothing carries over from the previous case
    // or from the environment the test was started in.
    ScopedEnv env(
        {{"UVO_RENDEZVOUS_DIR", c.override_dir}, {"XDG_RUNTIME_DIR", c.runtime_dir}, {"TMPDIR", c.tmp_dir.c_str()}});
    auto dir = rendezvous_directory();
    if (c.want.empty()) {
      EXPECT_FALSE(dir.ok()) << c.name << ": " << (dir.ok() ? dir.value() : "");
      continue;
    }
    // ASSERT stops here because the lines below read dir.value().
    ASSERT_TRUE(dir.ok()) << c.name << ": " << dir.error_message();
    EXPECT_EQ(dir.value(), c.want) << c.name;
    // This is a starts-with test: only folders made under fresh_tmp are checked for privacy, since
    // the override and runtime folders are taken as given.
    if (c.want.rfind(fresh_tmp, 0) == 0) {
      EXPECT_TRUE(is_private_folder(dir.value())) << c.name;
      // The created folder must carry exactly owner read, write and search permission and nothing
      // for group or others.
      EXPECT_EQ(fs::status(dir.value()).permissions() & fs::perms::all, fs::perms::owner_all) << c.name;
    }
  }
  // The owner case runs only where the chown above worked, with no override and no runtime folder,
  // so the TMPDIR path is the one examined.
  if (can_chown) {
    ScopedEnv env(
        {{"UVO_RENDEZVOUS_DIR", nullptr}, {"XDG_RUNTIME_DIR", nullptr}, {"TMPDIR", (root / "tmp-foreign").c_str()}});
    EXPECT_FALSE(rendezvous_directory().ok()) << "another user's folder";
  }
  fs::remove_all(root);
}

// The wire form is the working directory, two NULs, then the arguments joined by single NULs:
// {"/", {"uvo-studio", "", "x"}} becomes "/\0\0uvo-studio\0\0x", where the empty argument shows as
// two NULs in a row, and no arguments leaves just "/\0\0".
TEST(HandOverMessage, EncodesAndDecodes) {
  using namespace std::string_literals;
  const struct {
    HandOver hand_over;
    std::string wire;
  } cases[] = {
      {{"/home/ann", {"/usr/bin/uvo-studio", "redovivid://auth-callback#state=1"}},
       "/home/ann\0\0/usr/bin/uvo-studio\0redovivid://auth-callback#state=1"s},
      {{"", {"uvo-studio"}}, "\0\0uvo-studio"s},
      {{"/", {"uvo-studio", "", "x"}}, "/\0\0uvo-studio\0\0x"s},
      {{"/srv/ü", {"uvo-studio", "redovivid://a b"}}, "/srv/ü\0\0uvo-studio\0redovivid://a b"s},
      {{"/", {}}, "/\0\0"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_hand_over(c.hand_over), c.wire) << c.hand_over.working_directory;
    auto decoded = decode_hand_over(c.wire);
    ASSERT_TRUE(decoded.ok()) << c.hand_over.working_directory;
    EXPECT_EQ(decoded.value().working_directory, c.hand_over.working_directory);
    EXPECT_EQ(decoded.value().arguments, c.hand_over.arguments);
  }
  // Each of these lacks the two-NUL separator: empty, a directory alone, and a directory followed
  // by one NUL only.
  for (std::string bad : {""s, "/home/ann"s, "/home/ann\0uvo-studio"s}) {
    EXPECT_FALSE(decode_hand_over(bad).ok()) << bad;
  }
}

// This process's command line as the kernel keeps it, one entry per argument.
std::vector<std::string> kernel_command_line() {
  // The file holds each argument followed by a NUL, so reading in binary mode and splitting on NUL
  // yields them in order.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> out;
  // The final NUL is followed by end of file, so the loop ends without an extra empty entry.
  for (std::string arg; std::getline(in, arg, '\0');) out.push_back(arg);
  return out;
}

TEST(HandOverMessage, OwnHandOverIsThisProcess) {
  // main's arguments, as they reach the program: the kernel's record of this process's command line.
  const auto line = kernel_command_line();
  std::vector<const char*> argv;
  for (const auto& arg : line) argv.push_back(arg.c_str());
  // A null entry follows the last argument, as in the argv that main receives.
  argv.push_back(nullptr);
  auto own = own_hand_over(static_cast<int>(line.size()), argv.data());
  // The working directory comes from the process, not from the arguments.
  EXPECT_EQ(own.working_directory, fs::current_path().string());
  ASSERT_FALSE(own.arguments.empty());
  EXPECT_EQ(fs::path(own.arguments[0]).filename(), "uvo_shell_unit_test");
  EXPECT_EQ(own.arguments, line);

  // Arguments are taken as given, empty ones and spaces included, and only `argc` of them.
  const char* given[] = {"/opt/uvo-studio/uvo-studio", "", "redovivid://auth-callback#a=1 b", "--unused", nullptr};
  // With argc 3 the fourth entry is never read, and the empty second argument and the embedded
  // space survive unchanged.
  EXPECT_EQ(own_hand_over(3, given).arguments,
            (std::vector<std::string>{"/opt/uvo-studio/uvo-studio", "", "redovivid://auth-callback#a=1 b"}));
  // argc 0 gives no arguments even though the array has entries.
  EXPECT_TRUE(own_hand_over(0, given).arguments.empty());
}

// Argument 0 is never an address. Among the rest, a match needs the scheme, in any letter case,
// followed directly by a colon, so "//" is optional. A bare scheme, a longer scheme, a leading
// colon or a path that merely contains the scheme does not count.
TEST(DeepLinkAddresses, TakesTheProgramsSchemesOnly) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  } cases[] = {
      {{"uvo-studio"}, {}},
      {{"uvo-studio", "redovivid://auth-callback#a=1"}, {"redovivid://auth-callback#a=1"}},
      {{"uvo-studio", "https://uvostudio.com", "REDOVIVID://Up", "redovivid:x", "--flag", "redovivid"},
       {"REDOVIVID://Up", "redovivid:x"}},
      {{"redovivid://the-program-path-is-never-an-address"}, {}},
      {{"uvo-studio", "redovividx://no", ":redovivid://no", "/tmp/redovivid://no"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(deep_link_addresses(c.args, {"redovivid"}), c.expected);
}

// Deep links, which can carry a sign-in token as the second case shows, are removed, while
// argument 0 and every other argument keep their order.
TEST(RestartArguments, LeaveTheDeepLinksOut) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  } cases[] = {
      {{"uvo-studio"}, {"uvo-studio"}},
      {{"/opt/uvo/uvo-studio", "redovivid://auth-callback#id_token=secret&state=1"}, {"/opt/uvo/uvo-studio"}},
      {{"uvo-studio", "--verbose", "REDOVIVID://Up", "https://uvostudio.com", "redovivid:x"},
       {"uvo-studio", "--verbose", "https://uvostudio.com"}},
      {{"redovivid://the-program-path-stays"}, {"redovivid://the-program-path-stays"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(restart_arguments(c.args, {"redovivid"}), c.expected);
}

// A platform without a display that records exits and runs posted tasks at once.
class RecordingPlatform : public PlatformRuntime {
 public:
  NativeWindow* window(const std::string&) override { return nullptr; }
  std::vector<std::string> window_labels() const override { return {}; }
  std::vector<MonitorInfo> monitors() const override { return {}; }
  std::optional<MonitorInfo> primary_monitor() const override { return std::nullopt; }
  std::optional<MonitorInfo> monitor_from_point(double, double) const override { return std::nullopt; }
  PhysicalPosition cursor_position() const override { return {}; }
  Status open_uri(const std::string&) override { return Status::success(); }
  Status reveal_in_folder(const std::string&) override { return Status::success(); }
  // Recording the code instead of ending the process lets a test check that a later copy asked for
  // status 0 while the test keeps running.
  void exit(int code) override { exits->push_back(code); }
  Status restart(const std::vector<std::string>&) override { return Status::error("headless"); }
  // Tasks run at once on the caller's thread rather than being queued.
  void post_to_main(std::function<void()> task) override { task(); }
  Status create_window(const WindowConfig&, const WebViewSetup&) override { return Status::success(); }
  int run_loop(std::function<void()>) override { return 0; }
  void run_callback(const std::string&, std::uint32_t, const std::string&) override {}
  // The list is shared so the test can keep reading it after the platform has been moved into the
  // application.
  std::shared_ptr<std::vector<int>> exits = std::make_shared<std::vector<int>>();
};

// Copies of a program built around the single-instance service, all in this process, meeting in a
// private rendezvous folder.
class SingleInstance : public ::testing::Test {
 protected:
  // The override variable makes every copy built in this test meet in this per-process folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("uvo-si-unit-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("UVO_RENDEZVOUS_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("UVO_RENDEZVOUS_DIR");
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  struct Copy {
    // Destroying the application tears down its services; for a first copy that stops its listener
    // and removes the socket file, which the first test checks.
    std::unique_ptr<Application> app;
    std::shared_ptr<std::vector<int>> exits;
  };

  // Builds one copy started as `launch`; `received` counts the hand-overs its handler got.
  Copy start(std::shared_ptr<std::vector<HandOver>> received, std::shared_ptr<std::mutex> mu,
             HandOver launch = {"/home/ann", {"uvo-studio"}}) {
    // The identifier is the same for every copy, so all of them compute the same socket path as
    // path() below.
    AppContext ctx;
    ctx.config.identifier = "com.example.si-test.desktop";
    ctx.permissions = PermissionSet::app_default();
    auto platform = std::make_unique<RecordingPlatform>();
    // The list is taken before the platform is moved into the builder, which leaves `platform`
    // empty.
    auto exits = platform->exits;
    ShellBuilder builder;
    builder.service(make_single_instance_service(
        [received, mu](Platform&, const HandOver& h) {
          // The handler runs on the listener's thread while the test reads `received` on its own,
          // hence the shared mutex.
          std::lock_guard lock(*mu);
          received->push_back(h);
        },
        std::make_shared<HandOverBus>(), std::move(launch)));
    auto app = builder.build(std::move(ctx), std::move(platform));
    // EXPECT is used rather than ASSERT because gtest's fatal assertions work only in functions
    // returning void.
    EXPECT_TRUE(app.ok()) << app.error_message();
    return Copy{std::move(app.value()), exits};
  }

  std::string path() const { return rendezvous_path("com.example.si-test.desktop", dir_.string()); }

  fs::path dir_;
};

bool wait_until(const std::function<bool()>& condition) {
  // Checks every 10 ms for up to 2000 rounds, about 20 seconds, then gives the condition one last
  // look.
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Leaves a socket file that nothing listens on, as a crashed copy does.
void leave_stale_socket(const std::string& path) {
  // Binding creates the socket file, and closing without listen leaves a file whose connect is
  // refused; the service treats that as no running copy.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // snprintf cuts the path to the size of sun_path and always ends it with a NUL.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

TEST_F(SingleInstance, LaterCopiesHandOverAndEndWithStatusZero) {
  const struct {
    std::string name;
    std::function<void(const std::string&)> leave;
  } cases[] = {
      {"nothing at the path", [](const std::string&) {}},
      {"a stale socket from a crash", [](const std::string& p) { leave_stale_socket(p); }},
      {"a stray plain file", [](const std::string& p) { std::ofstream(p) << "junk"; }},
  };
  for (const auto& c : cases) {
    // The leftover is put in place before the first copy starts, and that copy must replace it
    // with its own socket.
    c.leave(path());
    auto received = std::make_shared<std::vector<HandOver>>();
    auto mu = std::make_shared<std::mutex>();
    {
      Copy first = start(received, mu);
      // The first copy found no running copy to hand over to, so it did not exit.
      EXPECT_TRUE(first.exits->empty()) << c.name;
      ASSERT_TRUE(fs::is_socket(path())) << c.name;
      // The socket file is left with mode 0600, owner read and write only.
      EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
      std::vector<HandOver> sent;
      for (int n = 1; n <= 2; ++n) {
        sent.push_back(
            HandOver{"/home/ann/copy" + std::to_string(n), {"uvo-studio", "redovivid://open/" + std::to_string(n)}});
        // Each later copy hands over its own directory and arguments and records exactly one exit,
        // with status 0.
        Copy later = start(received, mu, sent.back());
        EXPECT_EQ(*later.exits, std::vector<int>{0}) << c.name;
        // Waiting for the n-th hand-over before starting the next copy keeps the received order
        // equal to the sent order.
        ASSERT_TRUE(wait_until([&] {
          std::lock_guard lock(*mu);
          return received->size() == static_cast<std::size_t>(n);
        })) << c.name;
      }
      std::lock_guard lock(*mu);
      ASSERT_EQ(received->size(), sent.size()) << c.name;
      for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ((*received)[i].arguments, sent[i].arguments) << c.name;
        EXPECT_EQ((*received)[i].working_directory, sent[i].working_directory) << c.name;
      }
    }
    // The first copy removes its socket when it ends.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path()))) << c.name;
  }
}

TEST_F(SingleInstance, WithoutAUsableRendezvousEachCopyRunsAlone) {
  // Points the rendezvous at a folder that does not exist, so no socket can be made there; both
  // copies then run independently, neither exits, and no hand-over is received.
  setenv("UVO_RENDEZVOUS_DIR", (dir_ / "missing").c_str(), 1);
  auto received = std::make_shared<std::vector<HandOver>>();
  auto mu = std::make_shared<std::mutex>();
  Copy first = start(received, mu);
  Copy second = start(received, mu);
  EXPECT_TRUE(first.exits->empty());
  EXPECT_TRUE(second.exits->empty());
  EXPECT_TRUE(received->empty());
}

TEST_F(SingleInstance, MalformedOrEmptyHandOversAreDropped) {
  auto received = std::make_shared<std::vector<HandOver>>();
  auto mu = std::make_shared<std::mutex>();
  Copy first = start(received, mu);
  using namespace std::string_literals;
  // The first two have no two-NUL separator (one is empty) and must fail to decode; only the third
  // is well-formed.
  for (const std::string& raw : {"no separator"s, ""s, "/\0\0uvo-studio\0redovivid://ok"s}) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path().c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(write(fd, raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
    // Shutting the write side gives the listener end of stream, which is what marks the end of a
    // message.
    shutdown(fd, SHUT_WR);
    close(fd);
  }
  // The well-formed one, sent last, is the only one handled.
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard lock(*mu);
    return !received->empty();
  }));
  std::lock_guard lock(*mu);
  ASSERT_EQ(received->size(), 1u);
  EXPECT_EQ(received->front().arguments, (std::vector<std::string>{"uvo-studio", "redovivid://ok"}));
}

}  // namespace
}  // namespace uvo::shell
