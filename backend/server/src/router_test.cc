/*
 * Tests the router and its request and response helpers. Query parameters are looked up by name
 * and percent-decoded. error_response turns a Status into an HTTP status and a JSON body of the
 * form {error:{code,status,message}}. For a given method, the Router picks the handler whose
 * registered prefix is longest. Plain handlers are called through the asynchronous interface and
 * answer through the HttpReply once. Asynchronous handlers may keep the reply and answer after
 * they return, and a later add of the same method and prefix replaces the earlier handler.
 */
#include "uvo/backend/router.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace uvo::backend {
namespace {

TEST(HttpRequestTest, QueryParamsAreFoundAndDecoded) {
  HttpRequest req;
  // A bare key ("flag") and a key with "=" and nothing after it ("empty") both give an empty
  // string; only an absent key gives nullopt.
  req.query = "mode=resetPassword&oobCode=a%2Fb%20c&flag&empty=";
  struct Case {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {{"mode", "resetPassword"}, {"oobCode", "a/b c"}, {"flag", ""}, {"empty", ""}, {"missing", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(req.query_param(c.name), c.want) << c.name;
}

TEST(HttpRequestTest, EmptyQueryHasNoParams) {
  HttpRequest req;
  // A default HttpRequest has an empty query, so any lookup gives nullopt.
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
  // When error() gets an explicit code such as "auth/wrong-password", that code goes in
  // error.code, while error.status keeps the name of the Code enum; without one, the code is the
  // lowercase dashed name, as "not-found" for kNotFound.
  for (const auto& c : cases) {
    HttpResponse r = error_response(c.status);
    EXPECT_EQ(r.status, c.http) << c.code;
    EXPECT_EQ(r.content_type, "application/json");
    auto body = boost::json::parse(r.body);
    const auto& err = body.at("error").as_object();
    EXPECT_EQ(err.at("code").as_string(), c.code);
    EXPECT_EQ(err.at("status").as_string(), c.status_name) << c.code;
    // The message is carried unchanged from the Status into the body.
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
  // "/v1/auth/signIn" matches both "/v1/" and "/v1/auth/"; the longer prefix wins, so hit becomes
  // "auth".
  const AsyncHttpHandler* h = router.find("GET", "/v1/auth/signIn");
  ASSERT_NE(h, nullptr);
  int answers = 0;
  (*h)(HttpRequest{}, Caller{}, HttpReply{[&](HttpResponse) { ++answers; }, nullptr});
  EXPECT_EQ(hit, "auth");
  // The plain handler's returned response reaches the reply callback exactly once.
  EXPECT_EQ(answers, 1);
  // Routes are kept per method: the path matches a prefix, but no POST handler is registered for
  // it.
  EXPECT_EQ(router.find("POST", "/v1/auth/signIn"), nullptr);
  // has_path ignores the method and is true when any registered prefix matches the path.
  EXPECT_TRUE(router.has_path("/v1/auth/signIn"));
  EXPECT_FALSE(router.has_path("/other"));
}

TEST(RouterTest, AnAsynchronousHandlerAnswersAfterItReturns) {
  Router router;
  router.add("POST", "/v1/", [](const HttpRequest&, const Caller&) { return HttpResponse{500, "text/plain", "", {}}; });
  std::function<void()> pending;
  router.add_async("POST", "/v1/functions/", [&](const HttpRequest& req, const Caller&, HttpReply reply) {
    // The reply is captured by value so it can answer after the handler has returned; the body is
    // copied because req is only a reference.
    pending = [body = req.body, reply] { reply.respond(HttpResponse{200, "text/plain", "done " + body, {}}); };
  });
  const AsyncHttpHandler* h = router.find("POST", "/v1/functions/x");
  ASSERT_NE(h, nullptr);
  std::vector<HttpResponse> answers;
  HttpRequest req;
  req.body = "later";
  (*h)(req, Caller{}, HttpReply{[&](HttpResponse r) { answers.push_back(std::move(r)); }, nullptr});
  // The handler returned without answering, so nothing has arrived yet.
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(pending);
  pending();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[0].body, "done later");
  // A later plain registration of the same route replaces the asynchronous one.
  router.add("POST", "/v1/functions/", [](const HttpRequest&, const Caller&) { return HttpResponse{204, "", "", {}}; });
  (*router.find("POST", "/v1/functions/x"))(req, Caller{},
                                            HttpReply{[&](HttpResponse r) { answers.push_back(r); }, nullptr});
  // This answer comes from the replacing plain handler (204), not from the stored asynchronous
  // one.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].status, 204);
}

}  // namespace
}  // namespace uvo::backend
