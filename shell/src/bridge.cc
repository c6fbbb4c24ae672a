/*
 * Turns a raw message from a page into a command call. parse_bridge_message checks the size and
 * shape. CommandRouter::handle checks the token, the page's origin and the window's permission,
 * then runs the registered handler. Every refusal goes back through the same reply callback as an
 * error, and encode_reply builds the JSON text of a result.
 */
#include "uvo/shell/bridge.h"

#include <memory>
#include <utility>

namespace uvo::shell {

Result<BridgeMessage> parse_bridge_message(std::string_view raw) {
  using R = Result<BridgeMessage>;
  // The size is checked before parsing, so an oversized message is never parsed at all.
  if (raw.size() > kMaxBridgeMessageBytes) {
    return R::error("bridge message too large: " + std::to_string(raw.size()) + " bytes (limit " +
                    std::to_string(kMaxBridgeMessageBytes) + ")");
  }
  boost::system::error_code ec;
  json::value parsed = json::parse(raw, ec);
  if (ec) return R::error("malformed bridge message: " + ec.message());
  if (!parsed.is_object()) return R::error("malformed bridge message: not an object");
  const auto& obj = parsed.get_object();
  BridgeMessage msg;
  const auto* cmd = obj.if_contains("cmd");
  if (cmd == nullptr || !cmd->is_string() || cmd->get_string().empty()) {
    return R::error("malformed bridge message: `cmd` must be a non-empty string");
  }
  msg.command = std::string(cmd->get_string());
  const auto* token = obj.if_contains("token");
  // A missing or non-string token leaves msg.token at its default, which handle then compares
  // against the router's token.
  if (token != nullptr && token->is_string()) msg.token = std::string(token->get_string());
  const auto* payload = obj.if_contains("payload");
  // An absent or null payload means no arguments; any other non-object is refused, for example
  // {"cmd":"x","payload":[1]}.
  if (payload != nullptr && !payload->is_null()) {
    if (!payload->is_object()) return R::error("malformed bridge message: `payload` must be an object");
    msg.args = payload->get_object();
  }
  return msg;
}

std::string encode_reply(const CommandResult& result) {
  json::object out;
  out["ok"] = result.ok();
  if (result.ok()) {
    out["value"] = result.value();
  } else {
    out["error"] = result.error_message();
  }
  return json::serialize(out);
}

std::string refused_message(std::string_view command, std::string_view window_label) {
  return std::string(command) + " not allowed on window \"" + std::string(window_label) +
         "\": the command is not in its permission set";
}

void CommandRouter::add(std::string command, CommandHandler handler) {
  // Registering the same command a second time replaces the earlier handler.
  handlers_.insert_or_assign(std::move(command), std::move(handler));
}

bool CommandRouter::has(std::string_view command) const { return handlers_.find(command) != handlers_.end(); }

void CommandRouter::handle(std::string_view raw, std::string_view window_label, std::string_view page_uri,
                           Reply reply) const {
  auto parsed = parse_bridge_message(raw);
  if (!parsed.ok()) return reply(command_error(parsed.error_message()));
  BridgeMessage& msg = parsed.value();
  // Token and origin are checked first, then the command's permission for this window, and only
  // then whether a handler exists. A refused page therefore gets the same answer whether or not
  // the command is registered.
  if (msg.token != token_ || !permissions_.trusts_origin(page_uri)) {
    return reply(command_error("bridge call from untrusted content refused"));
  }
  if (!permissions_.allows(msg.command, window_label, page_uri)) {
    return reply(command_error(refused_message(msg.command, window_label)));
  }
  auto it = handlers_.find(msg.command);
  if (it == handlers_.end()) return reply(command_error(msg.command + " is not available"));
  Invocation inv{std::move(msg.command), std::move(msg.args), std::string(window_label), std::string(page_uri)};
  // A handler that throws must not take the program down: the call fails, the program keeps running.
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  // The flag is set before the reply runs, so a handler that throws after replying gets no second,
  // error reply. Both values are shared so that a handler may keep the reply and call it later.
  auto replied = std::make_shared<bool>(false);
  try {
    it->second(inv, [shared_reply, replied](CommandResult r) {
      *replied = true;
      (*shared_reply)(std::move(r));
    });
  } catch (const std::exception& e) {
    if (!*replied) (*shared_reply)(command_error(inv.command + " failed: " + e.what()));
  }
}

Result<std::string> string_arg(const json::object& args, std::string_view key) {
  // A missing key and a wrong type give the same message, for example "invalid args: `url` must be
  // a string".
  const auto* v = args.if_contains(key);
  if (v == nullptr || !v->is_string()) {
    return Result<std::string>::error("invalid args: `" + std::string(key) + "` must be a string");
  }
  return std::string(v->get_string());
}

CommandResult command_error(std::string message) { return CommandResult::error(std::move(message)); }

}  // namespace uvo::shell
