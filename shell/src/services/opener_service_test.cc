/*
 * Checks that opener_scope_allows passes only web, mail and phone addresses with text after the
 * prefix, refusing other schemes, upper-case prefixes and any embedded control character. Also
 * checks that DeepLinkState starts empty and keeps only the list most recently set.
 */
#include <gtest/gtest.h>

#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

TEST(OpenerScope, AllowsWebMailAndPhoneAddressesOnly) {
  // The case with the explicit length 38 keeps its embedded NUL; without the length, the
  // string_view would end at it.
  const std::pair<std::string_view, bool> cases[] = {
      {"https://uvostudio.com/", true},
      {"http://127.0.0.1:8790/auth/desktop/?provider=google", true},
      {"mailto:support@uvostudio.com", true},
      {"tel:+441234567890", true},
      {"https://", false},
      {"https:", false},
      {"HTTPS://uvostudio.com/", false},
      {"file:///etc/passwd", false},
      {"redovivid://auth-callback#x", false},
      {"uvo://localhost/index.html", false},
      {"javascript:alert(1)", false},
      {"ftp://uvostudio.com/", false},
      {"/relative/path", false},
      {"", false},
      {std::string_view("https://ok.example/\0file:///etc/passwd", 38), false},
      {"https://uvostudio.com/\nX-Injected: 1", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(opener_scope_allows(url), allowed) << url;
}

TEST(DeepLinkState, KeepsTheLatestList) {
  DeepLinkState state;
  EXPECT_FALSE(state.get().has_value());
  state.set({"redovivid://auth-callback#a"});
  state.set({"redovivid://auth-callback#b", "redovivid://other"});
  ASSERT_TRUE(state.get().has_value());
  EXPECT_EQ(*state.get(), (std::vector<std::string>{"redovivid://auth-callback#b", "redovivid://other"}));
}

}  // namespace
}  // namespace uvo::shell
