// The core's read-only "window" commands and the "webview" commands.
#include <string>

#include "command_helpers.h"
#include "uvo/shell/shell.h"

namespace uvo::shell {
namespace {

using WindowBody = std::function<CommandResult(NativeWindow&, const Invocation&)>;

// Runs `body` on the window named by the `label` argument, or on the calling window when absent.
CommandHandler on_window(Platform& platform, WindowBody body) {
  // An explicit "label" overrides the caller's own window. An unknown label answers "window not
  // found: <label>". The platform is captured by reference and must outlive the router.
  return sync_handler([&platform, body = std::move(body)](const Invocation& inv) -> CommandResult {
    std::string label = inv.window_label;
    if (const auto* v = inv.args.if_contains("label")) {
      // A "label" that is present but not a string is an error rather than a fallback to the
      // calling window.
      if (!v->is_string()) return command_error("invalid args: `label` must be a string");
      label = std::string(v->get_string());
    }
    NativeWindow* window = platform.window(label);
    if (window == nullptr) return command_error("window not found: " + label);
    return body(*window, inv);
  });
}

using FlagGetter = bool WindowFlags::*;

// An absent monitor is answered as JSON null, not as an error.
json::value optional_monitor(const std::optional<MonitorInfo>& m) { return m ? to_json(*m) : json::value(); }

}  // namespace

// Most commands here only read window or monitor state; the two internal_toggle commands change
// it.
void register_window_commands(ServiceHost& host) {
  auto& r = host.router;
  auto& p = host.platform;
  // A table of pointers to members: each name becomes "plugin:window|<name>" and reads that flag,
  // so "is_visible" answers w.flags().visible.
  const std::pair<const char*, FlagGetter> flag_commands[] = {
      {"is_focused", &WindowFlags::focused},         {"is_fullscreen", &WindowFlags::fullscreen},
      {"is_maximized", &WindowFlags::maximized},     {"is_minimized", &WindowFlags::minimized},
      {"is_visible", &WindowFlags::visible},         {"is_resizable", &WindowFlags::resizable},
      {"is_decorated", &WindowFlags::decorated},     {"is_closable", &WindowFlags::closable},
      {"is_maximizable", &WindowFlags::maximizable}, {"is_minimizable", &WindowFlags::minimizable},
      {"is_enabled", &WindowFlags::enabled},         {"is_always_on_top", &WindowFlags::always_on_top},
  };
  for (const auto& [name, member] : flag_commands) {
    r.add(std::string("plugin:window|") + name,
          on_window(p, [member = member](NativeWindow& w, const Invocation&) -> CommandResult {
            return json::value(w.flags().*member);
          }));
  }
  r.add("plugin:window|title",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return json::value(w.title()); }));
  r.add("plugin:window|inner_size",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return to_json(w.inner_size()); }));
  r.add("plugin:window|outer_size",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return to_json(w.outer_size()); }));
  r.add("plugin:window|inner_position",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return to_json(w.inner_position()); }));
  r.add("plugin:window|outer_position",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return to_json(w.outer_position()); }));
  r.add("plugin:window|scale_factor", on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult {
          return json::value(w.scale_factor());
        }));
  r.add("plugin:window|theme",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return json::value(w.theme()); }));
  r.add("plugin:window|current_monitor", on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult {
          return optional_monitor(w.current_monitor());
        }));
  r.add("plugin:window|internal_toggle_maximize", on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult {
          auto f = w.flags();
          // Toggles only when the window is both resizable and maximizable. Otherwise nothing
          // happens, and null is still answered without an error.
          if (f.resizable && f.maximizable) w.toggle_maximize();
          return json::value();
        }));
  // Activities and scenes exist only on mobile platforms.
  r.add("plugin:window|activity_name", unsupported_handler());
  r.add("plugin:window|scene_identifier", unsupported_handler());
  // Answers the labels as a plain array of strings.
  r.add("plugin:window|get_all_windows", sync_handler([&p](const Invocation&) -> CommandResult {
          json::array labels;
          for (const auto& l : p.window_labels()) labels.emplace_back(l);
          return json::value(std::move(labels));
        }));
  r.add("plugin:window|available_monitors", sync_handler([&p](const Invocation&) -> CommandResult {
          json::array out;
          for (const auto& m : p.monitors()) out.push_back(to_json(m));
          return json::value(std::move(out));
        }));
  r.add("plugin:window|primary_monitor",
        sync_handler([&p](const Invocation&) -> CommandResult { return optional_monitor(p.primary_monitor()); }));
  r.add("plugin:window|monitor_from_point", sync_handler([&p](const Invocation& inv) -> CommandResult {
          const auto* x = inv.args.if_contains("x");
          const auto* y = inv.args.if_contains("y");
          // Both coordinates must be present JSON numbers. Because is_number was checked, the
          // throwing to_number<double> overload is used directly.
          if (x == nullptr || y == nullptr || !(x->is_number()) || !(y->is_number())) {
            return command_error("invalid args: `x` and `y` must be numbers");
          }
          return optional_monitor(p.monitor_from_point(x->to_number<double>(), y->to_number<double>()));
        }));
  r.add("plugin:window|cursor_position",
        sync_handler([&p](const Invocation&) -> CommandResult { return to_json(p.cursor_position()); }));

  // Each window is reported as one webview whose label equals its window label.
  r.add("plugin:webview|get_all_webviews", sync_handler([&p](const Invocation&) -> CommandResult {
          json::array out;
          for (const auto& l : p.window_labels()) out.push_back(json::object{{"windowLabel", l}, {"label", l}});
          return json::value(std::move(out));
        }));
  r.add("plugin:webview|webview_size",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult { return to_json(w.webview_size()); }));
  r.add("plugin:webview|webview_position", on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult {
          return to_json(w.webview_position());
        }));
  r.add("plugin:webview|internal_toggle_devtools",
        on_window(p, [](NativeWindow& w, const Invocation&) -> CommandResult {
          // Runs on the window named by "label" or on the caller, and answers null.
          w.toggle_devtools();
          return json::value();
        }));
}

}  // namespace uvo::shell
