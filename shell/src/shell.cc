/*
 * ShellBuilder collects services and an optional setup hook, and build turns them into an
 * Application. It makes the app with a random 32-hex-digit token and registers the core commands.
 * It then initializes the services in the order they were added, handing each a ServiceHost that
 * refers to the app's own context, router, platform, events, resources and init-script list.
 * Application::run starts the platform loop, opens each window marked for creation with the bridge
 * script and the services' init scripts, and then runs the setup hook. Page messages go to the
 * router, and callbacks go back to the page through deliver.
 */
#include "uvo/shell/shell.h"

#include <glib.h>

#include <cstdio>
#include <utility>

extern const char kBridgeScript[];

namespace uvo::shell {
namespace {

// Four g_random_int values, each printed as exactly 8 hex digits (the buffer holds 8 plus the
// terminator), give a 32-character token.
std::string random_token() {
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", g_random_int());
    token += buf;
  }
  return token;
}

// Embeds `text` as a JavaScript string literal.
std::string js_string(const std::string& text) { return json::serialize(json::value(text)); }

}  // namespace

ShellBuilder& ShellBuilder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

ShellBuilder& ShellBuilder::setup(std::function<Status(Application&)> hook) {
  setup_ = std::move(hook);
  return *this;
}

std::vector<std::string> ShellBuilder::service_names() const {
  std::vector<std::string> names;
  for (const auto& s : services_) names.push_back(s->name());
  return names;
}

Result<std::unique_ptr<Application>> ShellBuilder::build(AppContext context,
                                                         std::unique_ptr<PlatformRuntime> platform) {
  using R = Result<std::unique_ptr<Application>>;
  std::unique_ptr<Application> app(new Application(std::move(context), std::move(platform), random_token()));
  // The host holds references into the app's members and a raw app pointer, so it is valid only
  // while app lives.
  ServiceHost host{
      app->context_,     app->router_,
      *app->platform_,   app->events_,
      app->resources_,   [a = app.get()](std::uint32_t id, const json::value& payload) { a->deliver(id, payload); },
      app->init_scripts_};
  register_core_commands(host);
  for (auto& service : services_) {
    auto st = service->initialize(host);
    // The first failing service stops the build; the app and the services already moved into it
    // are destroyed along with it.
    if (!st.ok) return R::error("service \"" + service->name() + "\" failed to initialise: " + st.message);
    app->services_.push_back(std::move(service));
  }
  // The moved-from entries are null, so clearing leaves the builder with no services, and
  // service_names then returns an empty list.
  services_.clear();
  app->setup_ = std::move(setup_);
  return app;
}

// router_ reads context_.permissions, which works only if context_ is declared before router_,
// since members are built in declaration order, not initializer-list order.
Application::Application(AppContext context, std::unique_ptr<PlatformRuntime> platform, std::string token)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      router_(context_.permissions, std::move(token)),
      events_("main", [this](std::uint32_t id, const json::value& payload) { deliver(id, payload); }) {}

void Application::deliver(std::uint32_t callback_id, const json::value& payload) {
  platform_->run_callback("main", callback_id, json::serialize(payload));
}

void Application::emit(const std::string& event, const json::value& payload, const EventTarget& target) {
  events_.emit(event, payload, target);
}

int Application::run() {
  return platform_->run_loop([this] {
    for (const auto& window : context_.config.windows) {
      if (!window.create) continue;
      WebViewSetup setup;
      // A non-empty dev_url replaces every window's start address; otherwise a window with url
      // "index.html" starts at kAppOrigin followed by "/index.html".
      if (!context_.config.dev_url.empty()) {
        setup.start_uri = context_.config.dev_url;
      } else {
        setup.start_uri = std::string(kAppOrigin) + "/" + window.url;
      }
      json::array origins;
      for (const auto& origin : context_.permissions.origins()) origins.emplace_back(origin);
      // The token and label go in through js_string and the origins as a JSON array, so quotes or
      // backslashes in them stay inside literals instead of ending the script.
      setup.init_script = "(function(token, windowLabel, origins){" + std::string(kBridgeScript) + "\n})(" +
                          js_string(router_.token()) + ", " + js_string(window.label) + ", " +
                          json::serialize(origins) + ");\n";
      // Each service script runs in its own function scope, after the bridge, in the order the
      // scripts were added.
      for (const auto& script : init_scripts_) setup.init_script += "(function(){" + script + "\n})();\n";
      setup.script_origins = context_.permissions.origins();
      setup.icon_png = context_.default_window_icon;
      std::string label = window.label;
      setup.on_message = [this, label](const std::string& raw, const std::string& page_uri, Reply reply) {
        router_.handle(raw, label, page_uri, std::move(reply));
      };
      // A newly committed page starts with no event listeners or resources left over from the page
      // before it.
      setup.on_page_committed = [this] {
        events_.clear();
        resources_.clear();
      };
      auto st = platform_->create_window(window, setup);
      if (!st.ok) {
        std::fprintf(stderr, "Failed to setup app: %s\n", st.message.c_str());
        std::exit(101);
      }
    }
    // The hook runs only after every window was created, and its failure ends the process with
    // exit code 101, the same as a window failure.
    if (setup_) {
      auto st = setup_(*this);
      if (!st.ok) {
        std::fprintf(stderr, "Failed to setup app: %s\n", st.message.c_str());
        std::exit(101);
      }
    }
  });
}

}  // namespace uvo::shell
