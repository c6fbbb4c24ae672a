#include "uvo/backend/router.h"

#include <gtest/gtest.h>

namespace uvo::backend {
namespace {

TEST(HttpRequestTest, QueryParamsAreFoundAndDecoded) {
  HttpRequest req;
  req.query = "mode=resetPassword&oobCode=a%2Fb%20c&flag&empty=";
  struct Case {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {{"mode", "resetPassword"}, {"oobCode", "a/b c"}, {"flag", ""}, {"empty", ""}, {"missing", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(req.query_param(c.name), c.want) << c.name;
}

TEST(HttpRequestTest, EmptyQueryHasNoParams) {
  HttpRequest req;
  EXPECT_EQ(req.query_param("x"), std::nullopt);
}

TEST(RouterTest, LongestPrefixWinsAndMethodsAreSeparate) {
  Router router;
  std::string hit;
  router.add("GET", "/v1/", [&](const HttpRequest&, const Caller&) {
    hit = "v1";
    return HttpResponse{};
  });
  router.add("GET", "/v1/auth/", [&](const HttpRequest&, const Caller&) {
    hit = "auth";
    return HttpResponse{};
  });
  const HttpHandler* h = router.find("GET", "/v1/auth/signIn");
  ASSERT_NE(h, nullptr);
  (*h)(HttpRequest{}, Caller{});
  EXPECT_EQ(hit, "auth");
  EXPECT_EQ(router.find("POST", "/v1/auth/signIn"), nullptr);
  EXPECT_TRUE(router.has_path("/v1/auth/signIn"));
  EXPECT_FALSE(router.has_path("/other"));
}

}  // namespace
}  // namespace uvo::backend
