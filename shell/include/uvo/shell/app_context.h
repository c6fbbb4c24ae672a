#pragma once
// The compiled-in application context: configuration, permission set, embedded UI and window icon.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/shell/assets.h"
#include "uvo/shell/permissions.h"
#include "uvo/shell/result.h"

namespace uvo::shell {

// One window of the configuration.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Uvo Studio";
  int width = 1200;
  int height = 820;
  int min_width = 900;
  int min_height = 640;
  bool center = true;
  bool create = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool drag_drop_enabled = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
};

// The product's identity and service settings.
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::vector<std::string> deep_link_schemes;
  std::vector<std::string> updater_endpoints;
  std::string updater_pubkey;
  std::string dev_url;  // non-empty only in development builds: the window loads it instead of the embedded UI
};

// Everything the running application owns from start to end.
struct AppContext {
  AppConfig config;
  const AssetTable* assets = nullptr;
  std::string package_name;
  std::string package_version;
  PermissionSet permissions;
  std::string_view default_window_icon;  // PNG bytes of the default window icon (compiled in)
};

// Builds the generated context from compiled-in values; an error when they are inconsistent.
Result<AppContext> make_generated_context();

// A constructor of the context; the real program uses make_generated_context.
using ContextFactory = std::function<Result<AppContext>()>;

// Runs `factory` on a thread named for generated-context creation with an 8 MiB stack and returns its
// result. When the thread cannot be created, writes "unable to create thread with 8MiB stack" to standard
// error and ends the process with status 101.
Result<AppContext> build_context_on_thread(const ContextFactory& factory);

}  // namespace uvo::shell
