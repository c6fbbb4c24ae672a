#include "uvo/backend/router.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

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

TEST(ErrorResponseTest, CarriesTheCodesStatusAndTheModulesOwnName) {
  const struct {
    Status status;
    int http;
    const char* code;
    const char* status_name;
  } cases[] = {
      {error(Code::kNotFound, "No such document."), 404, "not-found", "NOT_FOUND"},
      {error(Code::kInvalidArgument, "The password is incorrect.", "auth/wrong-password"), 400, "auth/wrong-password",
       "INVALID_ARGUMENT"},
      {error(Code::kUnauthenticated, "Your session has ended.", "auth/user-token-expired"), 401,
       "auth/user-token-expired", "UNAUTHENTICATED"},
      {error(Code::kUnavailable, "fetching keys failed", "internal"), 503, "internal", "UNAVAILABLE"},
      {error(Code::kResourceExhausted, "Too many attempts.", "auth/too-many-requests"), 429, "auth/too-many-requests",
       "RESOURCE_EXHAUSTED"},
  };
  for (const auto& c : cases) {
    HttpResponse r = error_response(c.status);
    EXPECT_EQ(r.status, c.http) << c.code;
    EXPECT_EQ(r.content_type, "application/json");
    auto body = boost::json::parse(r.body);
    const auto& err = body.at("error").as_object();
    EXPECT_EQ(err.at("code").as_string(), c.code);
    EXPECT_EQ(err.at("status").as_string(), c.status_name) << c.code;
    EXPECT_EQ(err.at("message").as_string(), c.status.message) << c.code;
  }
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
