/*
 * Pins the default permission set and the origin rules with table-driven cases. The first test
 * counts the granted commands per group, so adding or removing a default command must change its
 * table. The others check that a command passes only for the window "main", a page on the app
 * origin and a listed command; that origin comparison ignores case, path and default ports but not
 * lookalike hosts, other ports or user info; and how top-level navigations are sorted into stay,
 * browser and refuse.
 */
#include "uvo/shell/permissions.h"

#include <gtest/gtest.h>

#include <map>

namespace uvo::shell {
namespace {

TEST(PermissionSet, GrantsExactlyTheDefaultCommandsPerGroup) {
  auto set = PermissionSet::app_default();
  // 101 is the sum of the per-group counts below; the set holds distinct names, so a duplicate
  // would lower it.
  EXPECT_EQ(set.commands().size(), 101u);
  std::map<std::string, int> per_group;
  for (const auto& command : set.commands()) {
    ASSERT_EQ(command.rfind("plugin:", 0), 0u) << command;
    // The group is the text between "plugin:" (7 characters) and the first '|', so
    // "plugin:deep-link|get_current" gives "deep-link".
    per_group[command.substr(7, command.find('|') - 7)]++;
  }
  const std::map<std::string, int> expected = {
      {"app", 8},     {"event", 4},   {"image", 5},     {"menu", 22},  {"path", 8},    {"resources", 1}, {"tray", 12},
      {"webview", 4}, {"window", 28}, {"deep-link", 1}, {"opener", 2}, {"process", 2}, {"updater", 4},
  };
  EXPECT_EQ(per_group, expected);
}

TEST(PermissionSet, DecidesByCommandWindowAndOrigin) {
  auto set = PermissionSet::app_default();
  const struct {
    std::string command;
    std::string window;
    std::string page;
    bool allowed;
  } cases[] = {
      {"plugin:app|version", "main", "uvo://localhost/index.html", true},
      {"plugin:window|inner_size", "main", "uvo://localhost/dashboard/", true},
      {"plugin:opener|open_url", "main", "uvo://LOCALHOST/x", true},
      {"plugin:updater|download_and_install", "main", "uvo://localhost/", true},
      {"plugin:window|set_size", "main", "uvo://localhost/", false},
      {"plugin:window|close", "main", "uvo://localhost/", false},
      {"plugin:deep-link|register", "main", "uvo://localhost/", false},
      {"plugin:deep-link|unregister", "main", "uvo://localhost/", false},
      {"plugin:app|version", "other", "uvo://localhost/", false},
      {"plugin:app|version", "main", "https://uvostudio.com/", false},
      {"plugin:app|version", "main", "uvo://localhost.evil.com/", false},
      {"plugin:app|version", "main", "uvo://localhost:1420/", false},
      {"plugin:app|version", "main", "uvo://user@localhost/", false},
      {"plugin:app|version", "main", "http://localhost/", false},
      {"plugin:app|version", "main", "http://localhost:9002/", false},
      {"plugin:app|version", "main", "uvox://localhost/", false},
      {"plugin:app|version", "main", "about:blank", false},
      {"plugin:app|version", "main", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set.allows(c.command, c.window, c.page), c.allowed) << c.command << " " << c.window << " " << c.page;
  }
}

TEST(PermissionSet, ADevelopmentBuildAlsoTrustsItsServer) {
  auto set = PermissionSet::app_default("http://localhost:9002");
  EXPECT_TRUE(set.allows("plugin:app|version", "main", "http://localhost:9002/dashboard/"));
  EXPECT_FALSE(set.allows("plugin:app|version", "main", "http://localhost:9003/"));
  EXPECT_FALSE(set.allows("plugin:app|version", "main", "http://127.0.0.1:9002/"));
}

TEST(SameOrigin, IsStrict) {
  const struct {
    std::string uri;
    std::string origin;
    bool same;
  } cases[] = {
      {"uvo://localhost/index.html", "uvo://localhost", true},
      {"uvo://localhost", "uvo://localhost", true},
      {"UVO://LocalHost/a?b#c", "uvo://localhost", true},
      {"http://example.com:80/a", "http://example.com", true},
      {"uvo://localhost.evil/", "uvo://localhost", false},
      {"uvo://evil-localhost/", "uvo://localhost", false},
      {"uvo://localhost:8080/", "uvo://localhost", false},
      {"uvo://attacker@localhost/", "uvo://localhost", false},
      {"https://localhost/", "uvo://localhost", false},
      {"uvo:localhost/index.html", "uvo://localhost", false},
      {"not a uri", "uvo://localhost", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_origin(c.uri, c.origin), c.same) << c.uri;
}

TEST(TopLevelNavigation, OnlyTheAppStaysWebAddressesGoToTheBrowser) {
  using N = TopLevelNavigation;
  const std::vector<std::string> embedded = {"uvo://localhost"};
  const std::vector<std::string> dev = {"uvo://localhost", "http://localhost:9002"};
  const struct {
    std::string uri;
    const std::vector<std::string>* origins;
    N want;
  } cases[] = {
      {"uvo://localhost/index.html", &embedded, N::kStay},
      {"uvo://localhost/dashboard/?x=1#y", &embedded, N::kStay},
      {"file:///home/user/Music/score.pdf", &embedded, N::kRefuse},
      {"file:///etc/passwd", &dev, N::kRefuse},
      {"data:text/html,<p>x</p>", &embedded, N::kRefuse},
      {"about:blank", &embedded, N::kRefuse},
      {"javascript:alert(1)", &embedded, N::kRefuse},
      {"redovivid://auth-callback#id_token=t", &embedded, N::kRefuse},
      {"uvo://localhost.evil/index.html", &embedded, N::kRefuse},
      {"uvo://localhost:8080/index.html", &embedded, N::kRefuse},
      {"ftp://example.com/file", &embedded, N::kRefuse},
      {"https://uvostudio.com/terms", &embedded, N::kOpenInBrowser},
      {"HTTP://Example.com/", &embedded, N::kOpenInBrowser},
      {"https://user@example.com/", &embedded, N::kRefuse},
      {"http://localhost:9002/dashboard/", &embedded, N::kOpenInBrowser},
      {"http://localhost:9002/dashboard/", &dev, N::kStay},
      {"not a uri", &embedded, N::kRefuse},
  };
  for (const auto& c : cases) EXPECT_EQ(top_level_navigation(c.uri, *c.origins), c.want) << c.uri;
}

}  // namespace
}  // namespace uvo::shell
