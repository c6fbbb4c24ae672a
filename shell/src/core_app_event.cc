// The core's "app", "event" and "resources" command groups.
#include <set>
#include <string>

#include "command_helpers.h"
#include "uvo/shell/shell.h"
#include "uvo/shell/version.h"

namespace uvo::shell {
namespace {

// Accepts 0..UINT32_MAX stored as an unsigned, signed or double JSON number. 7, 7 (as int64) and
// 7.0 all give 7, while -1, 3.5, 4294967296, a string or a missing key all produce the same error.
Result<std::uint32_t> u32_arg(const json::object& args, std::string_view key) {
  const auto* v = args.if_contains(key);
  if (v != nullptr) {
    if (v->is_uint64() && v->get_uint64() <= UINT32_MAX) return static_cast<std::uint32_t>(v->get_uint64());
    if (v->is_int64() && v->get_int64() >= 0 && v->get_int64() <= UINT32_MAX) {
      return static_cast<std::uint32_t>(v->get_int64());
    }
    if (v->is_double()) {
      double d = v->get_double();
      // The range check comes before the cast because converting an out-of-range double to uint32
      // is undefined. The round-trip comparison then rejects fractional values.
      if (d >= 0 && d <= UINT32_MAX && static_cast<double>(static_cast<std::uint32_t>(d)) == d) {
        return static_cast<std::uint32_t>(d);
      }
    }
  }
  return Result<std::uint32_t>::error("invalid args: `" + std::string(key) + "` must be a non-negative integer");
}

// The handlers capture host.context by reference, so the context must outlive the router that
// holds them.
void register_app(ServiceHost& host) {
  auto& ctx = host.context;
  auto& r = host.router;
  r.add("plugin:app|version",
        sync_handler([&ctx](const Invocation&) -> CommandResult { return json::value(ctx.package_version); }));
  r.add("plugin:app|name",
        sync_handler([&ctx](const Invocation&) -> CommandResult { return json::value(ctx.package_name); }));
  r.add("plugin:app|identifier",
        sync_handler([&ctx](const Invocation&) -> CommandResult { return json::value(ctx.config.identifier); }));
  r.add("plugin:app|shell_version",
        sync_handler([](const Invocation&) -> CommandResult { return json::value(kShellFrameworkVersion); }));
  // This build records no package kind.
  r.add("plugin:app|bundle_type", sync_handler([](const Invocation&) -> CommandResult { return json::value(); }));
  // The shell shows exactly one window and cannot open more.
  r.add("plugin:app|supports_multiple_windows",
        sync_handler([](const Invocation&) -> CommandResult { return json::value(false); }));
  // Application-level listeners (for platform events such as a back button) are accepted; this desktop
  // platform has no such events, so they never fire.
  auto app_listeners = std::make_shared<std::set<std::pair<std::string, std::uint32_t>>>();
  // Both listener handlers share this set through the shared_ptr. Being a set, registering the
  // same (event, handler) twice keeps one entry, and removing an absent pair changes nothing and
  // still answers null.
  r.add("plugin:app|register_listener", sync_handler([app_listeners](const Invocation& inv) -> CommandResult {
          auto event = string_arg(inv.args, "event");
          if (!event.ok()) return command_error(event.error_message());
          auto handler = u32_arg(inv.args, "handler");
          if (!handler.ok()) return command_error(handler.error_message());
          app_listeners->emplace(event.value(), handler.value());
          return json::value();
        }));
  r.add("plugin:app|remove_listener", sync_handler([app_listeners](const Invocation& inv) -> CommandResult {
          auto event = string_arg(inv.args, "event");
          if (!event.ok()) return command_error(event.error_message());
          auto handler = u32_arg(inv.args, "handler");
          if (!handler.ok()) return command_error(handler.error_message());
          app_listeners->erase({event.value(), handler.value()});
          return json::value();
        }));
}

// listen checks the arguments here, while events.listen does its own event-name check. The id it
// answers is the value unlisten expects as "eventId".
void register_event(ServiceHost& host) {
  auto& events = host.events;
  auto& r = host.router;
  r.add("plugin:event|listen", sync_handler([&events](const Invocation& inv) -> CommandResult {
          auto event = string_arg(inv.args, "event");
          if (!event.ok()) return command_error(event.error_message());
          EventTarget target;
          // Without "target" the default-constructed EventTarget is kept, the same default that
          // emit uses for "send to everyone".
          if (const auto* t = inv.args.if_contains("target")) {
            auto parsed = EventTarget::from_json(*t);
            if (!parsed.ok()) return command_error(parsed.error_message());
            target = parsed.value();
          }
          auto handler = u32_arg(inv.args, "handler");
          if (!handler.ok()) return command_error(handler.error_message());
          auto id = events.listen(event.value(), target, handler.value());
          if (!id.ok()) return command_error(id.error_message());
          return json::value(id.value());
        }));
  r.add("plugin:event|unlisten", sync_handler([&events](const Invocation& inv) -> CommandResult {
          auto event = string_arg(inv.args, "event");
          if (!event.ok()) return command_error(event.error_message());
          auto id = u32_arg(inv.args, "eventId");
          if (!id.ok()) return command_error(id.error_message());
          // Answers null whether or not a listener was removed.
          events.unlisten(event.value(), id.value());
          return json::value();
        }));
  // Shared by emit and emit_to. The name is checked here because EventHub::emit does not check it,
  // and a missing payload is delivered as JSON null.
  auto emit = [&events](const Invocation& inv, const EventTarget& target) -> CommandResult {
    auto event = string_arg(inv.args, "event");
    if (!event.ok()) return command_error(event.error_message());
    if (!valid_event_name(event.value())) return command_error("invalid event name `" + event.value() + "`");
    const auto* payload = inv.args.if_contains("payload");
    events.emit(event.value(), payload ? *payload : json::value(), target);
    return json::value();
  };
  // A default EventTarget reaches every listener of the event, whatever target that listener
  // chose.
  r.add("plugin:event|emit", sync_handler([emit](const Invocation& inv) { return emit(inv, EventTarget{}); }));
  r.add("plugin:event|emit_to", sync_handler([emit](const Invocation& inv) -> CommandResult {
          const auto* t = inv.args.if_contains("target");
          // Unlike listen, emit_to rejects a missing target instead of defaulting it.
          if (t == nullptr) return command_error("invalid args: `target` is required");
          auto target = EventTarget::from_json(*t);
          if (!target.ok()) return command_error(target.error_message());
          return emit(inv, target.value());
        }));
}

void register_resources(ServiceHost& host) {
  auto& resources = host.resources;
  host.router.add("plugin:resources|close", sync_handler([&resources](const Invocation& inv) -> CommandResult {
                    auto rid = u32_arg(inv.args, "rid");
                    if (!rid.ok()) return command_error(rid.error_message());
                    // Fails for an unknown rid, including a second close of the same rid.
                    auto st = resources.close(rid.value());
                    if (!st.ok) return command_error(st.message);
                    return json::value();
                  }));
}

// Only menu, tray and image commands that the permission set already lists get the unsupported
// handler; unlisted ones stay unregistered.
void register_unsupported(ServiceHost& host) {
  // Native menus, tray icons and images are not offered on this platform; the commands are permitted
  // and answer a clear error.
  for (const auto& command : host.router.permissions().commands()) {
    for (std::string_view group : {"plugin:menu|", "plugin:tray|", "plugin:image|"}) {
      // rfind with position 0 is a prefix test: "plugin:menu|new" matches "plugin:menu|".
      if (command.rfind(group, 0) == 0) host.router.add(command, unsupported_handler());
    }
  }
}

}  // namespace

void register_window_commands(ServiceHost& host);
void register_path_commands(ServiceHost& host);

// Fills host.router with every core group. The window and path registrars are defined in their own
// files and declared above.
void register_core_commands(ServiceHost& host) {
  register_app(host);
  register_event(host);
  register_resources(host);
  register_window_commands(host);
  register_path_commands(host);
  register_unsupported(host);
}

}  // namespace uvo::shell
