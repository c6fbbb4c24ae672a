/*
 * Tests that program_builder registers its services in order and that the built application
 * answers every permitted command and none of a few refused ones. The tests run on a platform
 * without a display and in a private rendezvous folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

// A platform with no display, enough to build the application and look at its commands.
class HeadlessPlatform : public PlatformRuntime {
 public:
  // No window is ever found, so focus requests from the single-instance service do nothing here.
  NativeWindow* window(const std::string&) override { return nullptr; }
  std::vector<std::string> window_labels() const override { return {}; }
  std::vector<MonitorInfo> monitors() const override { return {}; }
  std::optional<MonitorInfo> primary_monitor() const override { return std::nullopt; }
  std::optional<MonitorInfo> monitor_from_point(double, double) const override { return std::nullopt; }
  PhysicalPosition cursor_position() const override { return {}; }
  // Records each address instead of opening it, so a test can read what the opener asked for.
  Status open_uri(const std::string& uri) override {
    opened.push_back(uri);
    return Status::success();
  }
  Status reveal_in_folder(const std::string&) override { return Status::success(); }
  void exit(int) override {}
  Status restart(const std::vector<std::string>&) override { return Status::error("headless"); }
  // Runs the task at once on the calling thread, so work posted to the main thread happens before
  // the call returns.
  void post_to_main(std::function<void()> task) override { task(); }
  Status create_window(const WindowConfig&, const WebViewSetup&) override { return Status::success(); }
  // Calls on_ready at once and returns 0 without looping.
  int run_loop(std::function<void()> on_ready) override {
    on_ready();
    return 0;
  }
  void run_callback(const std::string&, std::uint32_t, const std::string&) override {}
  std::vector<std::string> opened;
};

// A context with one default window and the default permission set, which is what the router's
// permission list is read from.
AppContext test_context() {
  AppContext ctx;
  ctx.config.product_name = "Uvo Studio";
  ctx.config.version = "0.2.1";
  ctx.config.identifier = "com.example.app.desktop";
  ctx.config.windows = {WindowConfig{}};
  ctx.package_name = "Uvo Studio";
  ctx.package_version = "0.2.1";
  ctx.permissions = PermissionSet::app_default();
  return ctx;
}

TEST(ProgramBuilder, RegistersTheFiveServicesInOrder) {
  // The names come back in registration order, so reordering the service calls in program_builder
  // breaks this test.
  auto builder = program_builder(HandOver{"/", {"uvo-studio"}});
  EXPECT_EQ(builder.service_names(),
            (std::vector<std::string>{"single-instance", "updater", "process", "opener", "deep-link"}));
}

TEST(ProgramBuilder, EveryPermittedCommandHasAnAnswer) {
  // The single-instance service meets other copies in this test's own folder, not in /tmp.
  std::string dir = ::testing::TempDir() + "uvo-builder-" + std::to_string(::getpid());
  // Mode 0700 gives a folder that only this user can use; the overridden path is used as it
  // stands, without the privacy check.
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  ::setenv("UVO_RENDEZVOUS_DIR", dir.c_str(), 1);
  auto app = program_builder(HandOver{"/", {"uvo-studio"}}).build(test_context(), std::make_unique<HeadlessPlatform>());
  ASSERT_TRUE(app.ok()) << app.error_message();
  const auto& router = app.value()->router();
  // Each command the permission set allows must have a registered handler.
  for (const auto& command : router.permissions().commands()) {
    EXPECT_TRUE(router.has(command)) << command << " is permitted but has no handler";
  }
  // Commands outside the permission set are never registered by the program's services either.
  for (const char* refused : {"plugin:window|set_size", "plugin:window|close", "plugin:deep-link|register"}) {
    EXPECT_FALSE(router.has(refused)) << refused;
  }
  // The application is released while its rendezvous folder still exists; rmdir then succeeds only
  // if nothing is left in the folder.
  app.value().reset();
  ::unsetenv("UVO_RENDEZVOUS_DIR");
  ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace uvo::shell
