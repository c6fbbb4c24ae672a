/*
 * Decides which bridge commands a page may run and where a top-level navigation may go. Origins
 * are compared by parsing both sides with GLib, lowercasing scheme and host and treating the
 * default HTTP and HTTPS ports as absent. PermissionSet grants a command only when the window
 * label, the page's origin and the "plugin:<group>|<command>" name all match its sets, which
 * app_default builds from the static group table. top_level_navigation reuses the same origin test
 * to keep app pages, send other web addresses to the browser and refuse everything else.
 */
#include "uvo/shell/permissions.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace uvo::shell {
namespace {

// One command group; app_default turns each command into "plugin:<name>|<command>".
struct Group {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The default permission sets of the shell core and of the opener, process, updater and deep-link
// services, resolved to single commands.
const std::vector<Group>& default_groups() {
  // A function-local static, built on the first call; its views refer to string literals, which
  // last for the whole program.
  static const std::vector<Group> groups = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "version", "shell_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                  "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                  "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                  "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                  "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                  "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                  "scale_factor",       "scene_identifier",   "theme",           "title"}},
      {"deep-link", {"get_current"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"process", {"exit", "restart"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
  };
  return groups;
}

struct ParsedOrigin {
  std::string scheme;
  std::string host;
  // -1 means no port, or the scheme's default one.
  int port = -1;
  bool has_userinfo = false;
};

// Returns false unless both a scheme and a host are present, so "about:blank" or "uvo:localhost/x"
// (no "//") never match any origin.
bool parse_origin(std::string_view text, ParsedOrigin& out) {
  std::string s(text);
  GUri* uri = g_uri_parse(s.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  out.scheme = scheme ? scheme : "";
  out.host = host ? host : "";
  std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(), ::tolower);
  std::transform(out.host.begin(), out.host.end(), out.host.begin(), ::tolower);
  out.port = g_uri_get_port(uri);
  out.has_userinfo = g_uri_get_userinfo(uri) != nullptr;
  g_uri_unref(uri);
  // Default ports count as absent so "http://h:80" and "http://h" compare equal.
  if ((out.scheme == "http" && out.port == 80) || (out.scheme == "https" && out.port == 443)) out.port = -1;
  return !out.scheme.empty() && !out.host.empty();
}

}  // namespace

bool same_origin(std::string_view uri, std::string_view origin) {
  ParsedOrigin a;
  ParsedOrigin b;
  if (!parse_origin(uri, a) || !parse_origin(origin, b)) return false;
  return !a.has_userinfo && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

TopLevelNavigation top_level_navigation(std::string_view uri, const std::vector<std::string>& app_origins) {
  if (std::any_of(app_origins.begin(), app_origins.end(),
                  [&](const std::string& origin) { return same_origin(uri, origin); })) {
    return TopLevelNavigation::kStay;
  }
  ParsedOrigin target;
  if (parse_origin(uri, target) && !target.has_userinfo && (target.scheme == "http" || target.scheme == "https")) {
    return TopLevelNavigation::kOpenInBrowser;
  }
  return TopLevelNavigation::kRefuse;
}

PermissionSet::PermissionSet(std::set<std::string> windows, std::vector<std::string> origins,
                             std::set<std::string> commands)
    : windows_(std::move(windows)), origins_(std::move(origins)), commands_(std::move(commands)) {}

// Grants every command of the default groups, the app origin plus extra_origin when it is
// non-empty, and only the window "main".
PermissionSet PermissionSet::app_default(std::string_view extra_origin) {
  std::set<std::string> commands;
  for (const auto& group : default_groups()) {
    for (auto command : group.commands) {
      // std::set drops duplicates, so a command listed twice in a group counts once.
      commands.insert("plugin:" + std::string(group.name) + "|" + std::string(command));
    }
  }
  std::vector<std::string> origins{std::string(kAppOrigin)};
  if (!extra_origin.empty()) origins.emplace_back(extra_origin);
  return PermissionSet({"main"}, std::move(origins), std::move(commands));
}

bool PermissionSet::trusts_origin(std::string_view page_uri) const {
  return std::any_of(origins_.begin(), origins_.end(),
                     [&](const std::string& origin) { return same_origin(page_uri, origin); });
}

// All three must hold; an empty or unparsable page_uri matches no origin and is always refused.
bool PermissionSet::allows(std::string_view command, std::string_view window_label, std::string_view page_uri) const {
  return windows_.count(std::string(window_label)) > 0 && trusts_origin(page_uri) &&
         commands_.count(std::string(command)) > 0;
}

}  // namespace uvo::shell
