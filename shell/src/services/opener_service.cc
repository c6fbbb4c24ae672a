// The opener service: "plugin:opener|open_url" and "plugin:opener|reveal_item_in_dir", plus link
// interception in trusted pages.
#include "command_helpers.h"
#include "uvo/shell/services.h"

// Defined outside this file; it is added as an init script only when link interception is on.
extern const char kLinkInterceptionScript[];

namespace uvo::shell {

bool opener_scope_allows(std::string_view url) {
  // Control characters (a NUL would cut the address short on its way to the system) are never valid.
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

namespace {

class OpenerService : public Service {
 public:
  explicit OpenerService(bool intercept_links) : intercept_links_(intercept_links) {}
  std::string name() const override { return "opener"; }

  Status initialize(ServiceHost& host) override {
    Platform& platform = host.platform;
    // The handlers keep a reference to the host's platform, which must outlive the router entries.
    host.router.add("plugin:opener|open_url", sync_handler([&platform](const Invocation& inv) -> CommandResult {
                      auto url = string_arg(inv.args, "url");
                      if (!url.ok()) return command_error(url.error_message());
                      // A "with" argument is tolerated only when it is missing, null or an empty
                      // string; any other value refuses the call.
                      if (const auto* with = inv.args.if_contains("with");
                          with != nullptr && !with->is_null() && !(with->is_string() && with->get_string().empty())) {
                        return command_error("opening with a named program is not allowed");
                      }
                      if (!opener_scope_allows(url.value())) {
                        return command_error("Not allowed to open url " + url.value());
                      }
                      auto st = platform.open_uri(url.value());
                      if (!st.ok) return command_error(st.message);
                      return json::value();
                    }));
    host.router.add("plugin:opener|reveal_item_in_dir",
                    sync_handler([&platform](const Invocation& inv) -> CommandResult {
                      std::vector<std::string> paths;
                      // A string "path" takes precedence; "paths" is read only when "path" is
                      // missing or not a string, and a single non-string entry fails the whole
                      // call before anything is revealed.
                      if (const auto* p = inv.args.if_contains("path"); p != nullptr && p->is_string()) {
                        paths.emplace_back(p->get_string());
                      } else if (const auto* ps = inv.args.if_contains("paths"); ps != nullptr && ps->is_array()) {
                        for (const auto& item : ps->get_array()) {
                          if (!item.is_string()) return command_error("invalid args: `paths` must be strings");
                          paths.emplace_back(item.get_string());
                        }
                      }
                      if (paths.empty()) return command_error("invalid args: `path` must be a string");
                      // Paths are revealed in order, and the first relative path or platform
                      // failure ends the call, so earlier paths may already have been shown.
                      for (const auto& path : paths) {
                        if (path.empty() || path.front() != '/') return command_error("path must be absolute: " + path);
                        auto st = platform.reveal_in_folder(path);
                        if (!st.ok) return command_error(st.message);
                      }
                      return json::value();
                    }));
    if (intercept_links_) host.init_scripts.emplace_back(kLinkInterceptionScript);
    return Status::success();
  }

 private:
  bool intercept_links_;
};

}  // namespace

std::unique_ptr<Service> make_opener_service(bool intercept_links) {
  return std::make_unique<OpenerService>(intercept_links);
}

}  // namespace uvo::shell
