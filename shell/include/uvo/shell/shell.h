#pragma once
// Assembles the shell: services registered in order, the setup hook, the core commands, and the run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uvo/shell/app_context.h"
#include "uvo/shell/bridge.h"
#include "uvo/shell/events.h"
#include "uvo/shell/platform.h"

namespace uvo::shell {

class Application;
struct HandOver;

// What a service may touch while it initialises.
struct ServiceHost {
  AppContext& context;
  CommandRouter& router;
  Platform& platform;
  EventHub& events;
  ResourceTable& resources;
  CallbackSink callbacks;                  // to page callbacks of the main window
  std::vector<std::string>& init_scripts;  // scripts injected into trusted pages after the bridge
};

// A native service; its commands are "plugin:<name>|<command>".
class Service {
 public:
  virtual ~Service() = default;
  // The name used in command strings.
  virtual std::string name() const = 0;
  // Registers commands and scripts; an error stops the program before any window exists.
  virtual Status initialize(ServiceHost& host) = 0;
};

// Collects services and the setup hook before anything runs.
class ShellBuilder {
 public:
  // Adds a service; services initialise in the order they were added.
  ShellBuilder& service(std::unique_ptr<Service> service);
  // Installs the hook run once the main window exists.
  ShellBuilder& setup(std::function<Status(Application&)> hook);
  // Names of the registered services, in order.
  std::vector<std::string> service_names() const;
  // Builds the application on `platform`: core commands, then each service's initialisation.
  Result<std::unique_ptr<Application>> build(AppContext context, std::unique_ptr<PlatformRuntime> platform);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  std::function<Status(Application&)> setup_;
};

// The running program.
class Application {
 public:
  // Runs the event loop: creates the configured windows when ready, then calls the setup hook.
  // Returns the exit code.
  int run();
  // Emits `event` with `payload` to the page listeners that `target` reaches.
  void emit(const std::string& event, const json::value& payload, const EventTarget& target = {});
  AppContext& context() { return context_; }
  Platform& platform() { return *platform_; }
  const CommandRouter& router() const { return router_; }

 private:
  friend class ShellBuilder;
  Application(AppContext context, std::unique_ptr<PlatformRuntime> platform, std::string token);
  void deliver(std::uint32_t callback_id, const json::value& payload);

  AppContext context_;
  std::unique_ptr<PlatformRuntime> platform_;
  CommandRouter router_;
  EventHub events_;
  ResourceTable resources_;
  std::vector<std::string> init_scripts_;
  std::vector<std::unique_ptr<Service>> services_;
  std::function<Status(Application&)> setup_;
};

// Registers the shell core's command groups (app, event, window, webview, path, resources, image,
// menu, tray) on `host`.
void register_core_commands(ServiceHost& host);

// The whole start-up of the copy started as `launch`: services in order, setup hook, context built on its own
// thread by `factory`, application built and run. Returns the process exit status (101 when the context cannot
// be built).
int run_shell(const ContextFactory& factory, const HandOver& launch);

}  // namespace uvo::shell
