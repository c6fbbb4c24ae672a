// The core's "path" command group.
#include "command_helpers.h"
#include "uvo/shell/path_ops.h"
#include "uvo/shell/shell.h"

namespace uvo::shell {
namespace {

// Needs an array whose every element is a string. One bad element fails the whole call, so ["a",
// 1] is an error, while [] yields an empty list.
Result<std::vector<std::string>> strings_arg(const json::object& args, std::string_view key) {
  using R = Result<std::vector<std::string>>;
  const auto* v = args.if_contains(key);
  if (v == nullptr || !v->is_array())
    return R::error("invalid args: `" + std::string(key) + "` must be a list of strings");
  std::vector<std::string> out;
  for (const auto& item : v->get_array()) {
    if (!item.is_string()) return R::error("invalid args: `" + std::string(key) + "` must be a list of strings");
    out.emplace_back(item.get_string());
  }
  return out;
}

// Turns a path_ops Result into a command reply, keeping its error text unchanged.
CommandResult from(Result<std::string> r) {
  if (!r.ok()) return command_error(r.error_message());
  return json::value(r.value());
}

}  // namespace

// join, resolve, normalize and is_absolute answer plain values. dirname, extname, basename and
// resolve_directory can fail, so they go through from.
void register_path_commands(ServiceHost& host) {
  auto& r = host.router;
  r.add("plugin:path|join", sync_handler([](const Invocation& inv) -> CommandResult {
          auto parts = strings_arg(inv.args, "paths");
          if (!parts.ok()) return command_error(parts.error_message());
          return json::value(path_ops::join(parts.value()));
        }));
  r.add("plugin:path|resolve", sync_handler([](const Invocation& inv) -> CommandResult {
          auto parts = strings_arg(inv.args, "paths");
          if (!parts.ok()) return command_error(parts.error_message());
          return json::value(path_ops::resolve(parts.value()));
        }));
  r.add("plugin:path|normalize", sync_handler([](const Invocation& inv) -> CommandResult {
          auto path = string_arg(inv.args, "path");
          if (!path.ok()) return command_error(path.error_message());
          return json::value(path_ops::normalize(path.value()));
        }));
  r.add("plugin:path|dirname", sync_handler([](const Invocation& inv) -> CommandResult {
          auto path = string_arg(inv.args, "path");
          if (!path.ok()) return command_error(path.error_message());
          return from(path_ops::dirname(path.value()));
        }));
  r.add("plugin:path|extname", sync_handler([](const Invocation& inv) -> CommandResult {
          auto path = string_arg(inv.args, "path");
          if (!path.ok()) return command_error(path.error_message());
          return from(path_ops::extname(path.value()));
        }));
  r.add("plugin:path|basename", sync_handler([](const Invocation& inv) -> CommandResult {
          auto path = string_arg(inv.args, "path");
          if (!path.ok()) return command_error(path.error_message());
          std::string ext;
          // "ext" is optional. A non-string value is ignored rather than rejected, and an empty
          // suffix is passed on.
          if (const auto* e = inv.args.if_contains("ext"); e != nullptr && e->is_string()) ext = e->get_string();
          return from(path_ops::basename(path.value(), ext));
        }));
  r.add("plugin:path|is_absolute", sync_handler([](const Invocation& inv) -> CommandResult {
          auto path = string_arg(inv.args, "path");
          if (!path.ok()) return command_error(path.error_message());
          return json::value(path_ops::is_absolute(path.value()));
        }));
  auto& ctx = host.context;
  r.add("plugin:path|resolve_directory", sync_handler([&ctx](const Invocation& inv) -> CommandResult {
          const auto* d = inv.args.if_contains("directory");
          // Any JSON number passes this first check; whether it is a whole int is settled below.
          if (d == nullptr || !d->is_number()) return command_error("invalid args: `directory` must be a number");
          std::string sub;
          // "path" is optional here too, and a non-string value is silently treated as absent.
          if (const auto* p = inv.args.if_contains("path"); p != nullptr && p->is_string()) sub = p->get_string();
          boost::system::error_code ec;
          // The error-code overload of Boost.JSON's to_number sets ec when the value cannot be
          // represented exactly as int. So 2.0 gives 2, but 2.5 or a value past the int range is
          // refused.
          int directory = d->to_number<int>(ec);
          if (ec) return command_error("invalid args: `directory` must be a whole number");
          // The configured app identifier is passed along with the directory number and the
          // optional sub-path.
          return from(path_ops::resolve_directory(directory, ctx.config.identifier, sub));
        }));
}

}  // namespace uvo::shell
