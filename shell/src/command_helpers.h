#pragma once
// Small helpers shared by the command groups.
#include <string>
#include <utility>

#include "uvo/shell/bridge.h"
#include "uvo/shell/platform.h"

namespace uvo::shell {

// Wraps a synchronous command body as a handler.
template <typename F>
CommandHandler sync_handler(F body) {
  return [body = std::move(body)](const Invocation& inv, Reply reply) { reply(body(inv)); };
}

// A handler that answers "not supported on this platform".
inline CommandHandler unsupported_handler() {
  return [](const Invocation&, Reply reply) { reply(command_error(std::string(kNotSupported))); };
}

inline json::value to_json(const PhysicalSize& s) { return json::object{{"width", s.width}, {"height", s.height}}; }
inline json::value to_json(const PhysicalPosition& p) { return json::object{{"x", p.x}, {"y", p.y}}; }
inline json::value to_json(const MonitorInfo& m) {
  return json::object{
      {"name", m.name},
      {"size", to_json(m.size)},
      {"position", to_json(m.position)},
      {"workArea", json::object{{"position", to_json(m.work_area_position)}, {"size", to_json(m.work_area_size)}}},
      {"scaleFactor", m.scale_factor}};
}

}  // namespace uvo::shell
