#pragma once
// The native side of the JS bridge: message parsing, the permission check and command dispatch.
#include <boost/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "uvo/shell/permissions.h"
#include "uvo/shell/result.h"

namespace uvo::shell {

namespace json = boost::json;

// Largest bridge message accepted, in bytes; longer ones get an error reply.
inline constexpr std::size_t kMaxBridgeMessageBytes = 4u * 1024u * 1024u;

// What a command answers: a JSON value or an error text.
using CommandResult = Result<json::value>;
// Called exactly once with a command's answer (possibly later, for background work).
using Reply = std::function<void(CommandResult)>;

// One command call as the handler sees it.
struct Invocation {
  std::string command;       // "plugin:<group>|<command>"
  json::object args;         // the argument record (empty when none was sent)
  std::string window_label;  // the calling window
  std::string page_uri;      // the calling page
};

// A command's implementation; it must call `reply` exactly once.
using CommandHandler = std::function<void(const Invocation&, Reply)>;

// A parsed bridge message.
struct BridgeMessage {
  std::string token;
  std::string command;
  json::object args;
};

// Parses the text the page posts: {"token": text, "cmd": text, "payload": record?}. Errors on
// oversized, malformed or mistyped input.
Result<BridgeMessage> parse_bridge_message(std::string_view raw);

// Serialises a command answer the way the page's bridge reads it: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}.
std::string encode_reply(const CommandResult& result);

// The error text of a command refused by the permission check.
std::string refused_message(std::string_view command, std::string_view window_label);

// Routes permitted commands to their handlers.
class CommandRouter {
 public:
  CommandRouter(PermissionSet permissions, std::string token)
      : permissions_(std::move(permissions)), token_(std::move(token)) {}

  // Adds (or replaces) the handler of `command`.
  void add(std::string command, CommandHandler handler);
  // True when a handler exists for `command`.
  bool has(std::string_view command) const;

  // Handles one raw message from the page at `page_uri` in window `window_label`: checks size, form,
  // the page token, the origin and the permission set, then calls the handler. `reply` is called once.
  void handle(std::string_view raw, std::string_view window_label, std::string_view page_uri, Reply reply) const;

  // The permission set in force.
  const PermissionSet& permissions() const { return permissions_; }
  // The per-run token that the injected bridge carries.
  const std::string& token() const { return token_; }

 private:
  PermissionSet permissions_;
  std::string token_;
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

// Reads a required string field; an error naming the field when missing or not a string.
Result<std::string> string_arg(const json::object& args, std::string_view key);
// An error result with `message`.
CommandResult command_error(std::string message);
// The error every menu, tray and image command answers on this platform.
inline constexpr std::string_view kNotSupported = "not supported on this platform";

}  // namespace uvo::shell
