#pragma once
// The capability that decides which native commands the web UI may call.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace uvo::shell {

// The shell's own scheme and host; embedded pages have the origin "uvo://localhost".
inline constexpr std::string_view kAppScheme = "uvo";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "uvo://localhost";

// True when `uri` belongs exactly to the origin `origin` ("scheme://host" or "scheme://host:port"):
// same scheme, host and port, no user information. Look-alikes ("uvo://localhost.evil",
// "uvo://localhost:1", "uvo://user@localhost") are not the same origin.
bool same_origin(std::string_view uri, std::string_view origin);

// What the window does with a top-level navigation to `uri`: kStay for a page of one of `app_origins`;
// kOpenInBrowser for any other "http:" or "https:" address (the default browser shows it, as for links that
// open in a new window); kRefuse for everything else ("file:" from a dropped file, "data:", other schemes and
// look-alike origins), so nothing ever replaces the app in its window.
enum class TopLevelNavigation { kStay, kOpenInBrowser, kRefuse };
TopLevelNavigation top_level_navigation(std::string_view uri, const std::vector<std::string>& app_origins);

// One capability: the windows it applies to, the origins its content must come from, and the
// commands ("plugin:<group>|<command>") it grants.
class PermissionSet {
 public:
  PermissionSet() = default;
  PermissionSet(std::set<std::string> windows, std::vector<std::string> origins, std::set<std::string> commands);

  // The capability of this program: the main window, embedded content (plus `extra_origin` when not
  // empty, the development server), and the 101 commands of the default permission sets.
  static PermissionSet app_default(std::string_view extra_origin = {});

  // True when content at `page_uri` in the window `window_label` may call `command`.
  bool allows(std::string_view command, std::string_view window_label, std::string_view page_uri) const;
  // True when content at `page_uri` gets the bridge at all (its origin is trusted).
  bool trusts_origin(std::string_view page_uri) const;
  // The granted commands, sorted.
  const std::set<std::string>& commands() const { return commands_; }
  // The trusted origins.
  const std::vector<std::string>& origins() const { return origins_; }

 private:
  std::set<std::string> windows_;
  std::vector<std::string> origins_;
  std::set<std::string> commands_;
};

}  // namespace uvo::shell
