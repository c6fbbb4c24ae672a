/*
 * Tests the command router and the reply encoder. make_router builds a router from the default
 * permission set and kToken, then registers four handlers: one that answers a value, one that
 * validates an argument, one that throws, and one outside the permissions. call feeds a raw
 * message to handle and checks that exactly one reply comes back. The tests check that permitted
 * commands answer, and that each rejected input produces an error containing an expected fragment:
 * malformed JSON, a wrong token, page or window, an unknown command, a bad argument and a throwing
 * handler.
 */
#include "uvo/shell/bridge.h"

#include <gtest/gtest.h>

namespace uvo::shell {
namespace {

// The router is built with this token and messages carry it by default, so only the "wrong token"
// case sends something else.
const std::string kToken = "0123456789abcdef";
const std::string kPage = "uvo://localhost/index.html";

// Builds the wire envelope by plain concatenation, so the payload must already be JSON text. For
// example, message("x", "[1]") yields an object with kToken as "token", "x" as "cmd" and the array
// [1] as "payload".
std::string message(const std::string& cmd, const std::string& payload = "{}", const std::string& token = kToken) {
  return R"({"token":")" + token + R"(","cmd":")" + cmd + R"(","payload":)" + payload + "}";
}

// Runs one message through a router that knows two commands; returns the reply.
CommandResult call(const CommandRouter& router, const std::string& raw, const std::string& window = "main",
                   const std::string& page = kPage) {
  std::optional<CommandResult> answer;
  int replies = 0;
  // Counting the callbacks lets the check below catch a handler that replies twice or never.
  router.handle(raw, window, page, [&](CommandResult r) {
    ++replies;
    answer.emplace(std::move(r));
  });
  EXPECT_EQ(replies, 1);
  // With no reply, an error is returned so the caller's ok() assertion fails instead of reading an
  // empty optional.
  return answer.value_or(command_error("no reply"));
}

CommandRouter make_router() {
  CommandRouter router(PermissionSet::app_default(), kToken);
  router.add("plugin:app|version", [](const Invocation&, Reply reply) { reply(json::value("0.2.1")); });
  router.add("plugin:path|basename", [](const Invocation& inv, Reply reply) {
    auto p = string_arg(inv.args, "path");
    reply(p.ok() ? CommandResult(json::value(p.value())) : command_error(p.error_message()));
  });
  // Throws instead of replying; the "throwing handler" case expects the router to turn the
  // exception text into an error reply.
  router.add("plugin:app|name", [](const Invocation&, Reply) { throw std::runtime_error("broken handler"); });
  // Registered but outside the permission set: must never run.
  router.add("plugin:window|close", [](const Invocation&, Reply) { FAIL() << "a refused command ran"; });
  return router;
}

TEST(CommandRouter, AnswersPermittedCommands) {
  auto router = make_router();
  auto r = call(router, message("plugin:app|version"));
  ASSERT_TRUE(r.ok()) << r.error_message();
  EXPECT_EQ(r.value(), json::value("0.2.1"));
  auto b = call(router, message("plugin:path|basename", R"({"path":"song.mp3"})"));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value(), json::value("song.mp3"));
}

TEST(CommandRouter, RejectsBadInputWithAnError) {
  auto router = make_router();
  const struct {
    std::string name;
    std::string raw;
    std::string window;
    std::string page;
    std::string error_part;
  } cases[] = {
      {"not json", "not json", "main", kPage, "malformed"},
      {"truncated", R"({"cmd":"plugin:app|version")", "main", kPage, "malformed"},
      {"array", "[]", "main", kPage, "not an object"},
      {"missing cmd", R"({"token":"0123456789abcdef"})", "main", kPage, "`cmd`"},
      {"empty cmd", message(""), "main", kPage, "`cmd`"},
      {"payload list", message("plugin:app|version", "[1]"), "main", kPage, "`payload`"},
      {"oversized", message("plugin:app|version", "{\"pad\":\"" + std::string(kMaxBridgeMessageBytes, 'x') + "\"}"),
       "main", kPage, "too large"},
      {"wrong token", message("plugin:app|version", "{}", "guess"), "main", kPage, "untrusted"},
      {"remote page", message("plugin:app|version"), "main", "https://uvostudio.com/", "untrusted"},
      {"look-alike page", message("plugin:app|version"), "main", "uvo://localhost.evil/", "untrusted"},
      {"other window", message("plugin:app|version"), "settings", kPage, "not allowed"},
      {"refused command", message("plugin:window|close"), "main", kPage, "not allowed"},
      {"unknown command", message("plugin:fs|read_file"), "main", kPage, "not allowed"},
      {"bad argument", message("plugin:path|basename", R"({"path":5})"), "main", kPage, "`path`"},
      {"throwing handler", message("plugin:app|name"), "main", kPage, "broken handler"},
  };
  // The "oversized" padding alone is kMaxBridgeMessageBytes long, so the whole message exceeds the
  // limit by the envelope's length. "look-alike page" shares the trusted page's leading
  // characters, yet must still be refused.
  for (const auto& c : cases) {
    auto r = call(router, c.raw, c.window, c.page);
    // ASSERT stops at the first accepted case and names it, so later cases are not checked against
    // a bogus reply.
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error_message().find(c.error_part), std::string::npos) << c.name << ": " << r.error_message();
  }
}

TEST(BridgeReply, EncodesValuesAndErrors) {
  // Each reply carries "ok" plus either "value" or "error". A null value still gets a "value" key,
  // and quotes inside error text come out escaped.
  EXPECT_EQ(encode_reply(CommandResult(json::value(json::array{1, "a"}))), R"({"ok":true,"value":[1,"a"]})");
  EXPECT_EQ(encode_reply(CommandResult(json::value())), R"({"ok":true,"value":null})");
  EXPECT_EQ(encode_reply(command_error("no \"way\"")), R"({"ok":false,"error":"no \"way\""})");
}

}  // namespace
}  // namespace uvo::shell
