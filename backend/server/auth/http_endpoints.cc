// The HTTP endpoints of the authentication service under /v1/auth/ (see backend/PROTOCOL.md).
#include <boost/json.hpp>

#include "pages.h"
#include "uvo/auth/crypto.h"
#include "uvo/auth/module.h"

namespace uvo::auth {
namespace {

using backend::Caller;
using backend::Code;
using backend::HttpRequest;
using backend::HttpResponse;
using backend::json_response;
using backend::Result;
using backend::Status;

// Bodies over 64 KiB are refused by the POST wrapper before any JSON parsing, answering 413
// through too_large.
constexpr size_t kMaxBody = 64 * 1024;

// The error answer {"error":{"code":"auth/…","message":…,"status":…}} with the code's HTTP status.
HttpResponse fail(const Status& s) { return backend::error_response(s); }

// Every malformed-input failure of these endpoints shares this status, so clients see the single
// code "auth/argument-error" whatever field was wrong.
Status argument_error(std::string message) {
  return backend::error(Code::kInvalidArgument, std::move(message), "auth/argument-error");
}

HttpResponse bad_request(const std::string& message) { return fail(argument_error(message)); }

// An argument error answered with HTTP 413: the body is over kMaxBody.
HttpResponse too_large() {
  // fail sets the status that the invalid-argument code maps to; it is overwritten afterwards so
  // only the HTTP status differs, not the JSON error body.
  HttpResponse r = fail(argument_error("The request body is too large."));
  r.status = 413;
  return r;
}

// The JSON object body of a request (at most kMaxBody bytes, checked by the caller), or an error.
Result<boost::json::object> body_object(const HttpRequest& req) {
  boost::system::error_code ec;
  // An empty body parses as "{}", so a POST with no body reaches its handler with an empty object.
  // For example, signOut then reads refreshToken as "" instead of failing here.
  auto v = boost::json::parse(req.body.empty() ? std::string("{}") : req.body, ec);
  // A body that parses but is not an object, such as an array or a number, gets the same error as
  // unparsable text.
  if (ec || !v.is_object()) return argument_error("The request body must be a JSON object.");
  return std::move(v.as_object());
}

// A string member; absent -> "" (and present=false); a non-string -> error.
Result<std::string> str(const boost::json::object& o, const char* key, bool* present = nullptr) {
  const auto* v = o.if_contains(key);
  if (present) *present = v && !v->is_null();
  // A JSON null is treated exactly like an absent key: both yield "" and set *present to false.
  if (!v || v->is_null()) return std::string();
  if (!v->is_string()) return argument_error(std::string("\"") + key + "\" must be a string.");
  return std::string(v->as_string());
}

// Empty email, displayName and photoURL become JSON null. The account's second-based times are
// multiplied by 1000 to give milliseconds, so a created_at of 1700000000 is sent as 1700000000000.
boost::json::object user_json(const Account& a, const std::vector<std::string>& providers) {
  boost::json::array provider_data;
  for (const auto& p : providers) provider_data.push_back(boost::json::object{{"providerId", p}});
  auto opt = [](const std::string& s) { return s.empty() ? boost::json::value(nullptr) : boost::json::value(s); };
  return {{"uid", a.uid},
          {"email", opt(a.email)},
          {"emailVerified", a.email_verified},
          {"displayName", opt(a.display_name)},
          {"photoURL", opt(a.photo_url)},
          {"disabled", a.disabled},
          {"providerData", std::move(provider_data)},
          {"createdAt", a.created_at * 1000},
          {"lastLoginAt", a.last_sign_in_at * 1000}};
}

boost::json::object session_json(const Session& s) {
  boost::json::object o{{"user", user_json(s.account, s.providers)},
                        {"idToken", s.id_token},
                        {"expiresIn", s.expires_in},
                        {"providerId", s.provider},
                        {"isNewUser", s.is_new_user}};
  // The refreshToken key is left out entirely when the session carries none, rather than sent as
  // "".
  if (!s.refresh_token.empty()) o["refreshToken"] = s.refresh_token;
  return o;
}

// The full claims of the request's bearer token (the router's Caller lacks auth_time).
Result<TokenClaims> bearer_claims(AuthModule& m, const HttpRequest& req) {
  // A missing header comes back as "", which fails this prefix test. The prefix match is exact and
  // case-sensitive, so "bearer x" is refused.
  std::string h = req.header("authorization");
  if (h.rfind("Bearer ", 0) != 0)
    return backend::error(Code::kUnauthenticated, "You must be signed in to do this.", "auth/user-token-expired");
  // 7 is the length of "Bearer ", so only the token text after it is verified.
  return m.service->verify_id_token(h.substr(7));
}

}  // namespace

// The origin of mailed links: the configured public address, else the Host the request was sent to when
// it names this server (never an arbitrary Host, which would send reset codes to someone else's site).
std::string link_origin(const AuthModule& m, const backend::Config& config, const HttpRequest& req) {
  // A configured public URL always wins, and the Host header is then ignored.
  if (!m.settings.public_url.empty()) return m.settings.public_url;
  std::string host = req.header("host");
  std::string name = host, port;
  // The split is at the last colon unless a ']' follows it. "[::1]:8790" gives name "[::1]" and
  // port "8790", while a bare "[::1]" is left unsplit and so has an empty port.
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  // A configured port of 0 accepts any port in the Host header.
  bool known_name = name == config.host || name == "127.0.0.1" || name == "localhost" || name == "[::1]";
  bool known_port = config.port == 0 || port == std::to_string(config.port);
  // The Host is echoed only with an explicit all-digit port. "localhost" without a port, or
  // "localhost:80x", falls through to the configured address.
  if (known_name && known_port && !port.empty() && port.find_first_not_of("0123456789") == std::string::npos)
    return "http://" + host;
  return "http://" + config.host + ":" + std::to_string(config.port);
}

// The routes hold references to m and config, so both must outlive the router's use of these
// handlers.
void add_auth_routes(AuthModule& m, const backend::Config& config, backend::Router& router) {
  // post captures router by reference, but it runs only while this function registers routes.
  auto post = [&](const std::string& path,
                  std::function<HttpResponse(const HttpRequest&, const boost::json::object&)> fn) {
    // fn and path are copied into the handler because it runs long after this registration call
    // returns.
    router.add("POST", path, [fn, path](const HttpRequest& req, const Caller&) -> HttpResponse {
      // A request is answered not-found unless its path is exactly this one, even when the router
      // hands it to this handler.
      if (req.path != path) return fail(backend::error(Code::kNotFound, "No such endpoint.", "auth/not-found"));
      // The size check comes before parsing, so an oversized body is never parsed.
      if (req.body.size() > kMaxBody) return too_large();
      auto body = body_object(req);
      if (!body) return fail(body.status());
      return fn(req, *body);
    });
  };

  post("/v1/auth/signUp", [&m](const HttpRequest& req, const boost::json::object& b) {
    // A missing field arrives as "". The service, not this handler, decides whether empty values
    // are acceptable.
    auto email = str(b, "email"), password = str(b, "password"), name = str(b, "displayName");
    if (!email || !password || !name) return bad_request("email, password and displayName must be strings.");
    auto s = m.service->sign_up(*email, *password, *name, req.remote_address);
    return s ? json_response(200, session_json(*s)) : fail(s.status());
  });

  post("/v1/auth/signInWithPassword", [&m](const HttpRequest& req, const boost::json::object& b) {
    auto email = str(b, "email"), password = str(b, "password");
    if (!email || !password) return bad_request("email and password must be strings.");
    auto s = m.service->sign_in_with_password(*email, *password, req.remote_address);
    return s ? json_response(200, session_json(*s)) : fail(s.status());
  });

  post("/v1/auth/signInWithIdp", [&m](const HttpRequest& req, const boost::json::object& b) {
    auto provider = str(b, "providerId"), id_token = str(b, "idToken"), access = str(b, "accessToken");
    if (!provider || !id_token || !access) return bad_request("providerId, idToken and accessToken must be strings.");
    // An empty ID token is refused here as an invalid credential before the service is called.
    if (id_token->empty())
      return fail(backend::error(Code::kInvalidArgument, "The credential has no ID token.", "auth/invalid-credential"));
    auto s = m.service->sign_in_with_id_token(*provider, *id_token, req.remote_address);
    if (!s) return fail(s.status());
    auto out = session_json(*s);
    // Echo the provider's tokens, as the hosted service does, so the client can rebuild the credential.
    out["oauthIdToken"] = *id_token;
    if (!access->empty()) out["oauthAccessToken"] = *access;
    return json_response(200, out);
  });

  // No bearer token is needed; the refresh token in the body is the only credential.
  post("/v1/auth/token", [&m](const HttpRequest&, const boost::json::object& b) {
    auto refresh = str(b, "refreshToken");
    if (!refresh) return bad_request("refreshToken must be a string.");
    auto s = m.service->refresh(*refresh);
    if (!s) return fail(s.status());
    auto out = session_json(*s);
    // The refresh token the client sent is written into the answer, replacing any refreshToken
    // that session_json added.
    out["refreshToken"] = *refresh;
    return json_response(200, out);
  });

  post("/v1/auth/signOut", [&m](const HttpRequest&, const boost::json::object& b) {
    auto refresh = str(b, "refreshToken");
    if (!refresh) return bad_request("refreshToken must be a string.");
    // revoke returns nothing, so sign-out answers 200 even for an unknown or empty token.
    m.service->revoke(*refresh);
    return json_response(200, boost::json::object{});
  });

  // This handler is registered directly rather than through post, so it takes no body and gets no
  // exact-path or size check.
  router.add("GET", "/v1/auth/user", [&m](const HttpRequest& req, const Caller&) {
    auto claims = bearer_claims(m, req);
    if (!claims) return fail(claims.status());
    auto s = m.service->lookup(*claims);
    return s ? json_response(200, boost::json::object{{"user", user_json(s->account, s->providers)}})
             : fail(s.status());
  });

  post("/v1/auth/update", [&m](const HttpRequest& req, const boost::json::object& b) {
    auto claims = bearer_claims(m, req);
    if (!claims) return fail(claims.status());
    bool has_name = false, has_photo = false;
    auto name = str(b, "displayName", &has_name), photo = str(b, "photoURL", &has_photo);
    if (!name || !photo) return bad_request("displayName and photoURL must be strings or null.");
    // A key given as null clears the value; a key left out keeps it.
    std::optional<std::string> new_name, new_photo;
    // Presence is decided by contains, so a null value gives an engaged optional holding "", which
    // clears the field, while a missing key leaves it nullopt and unchanged.
    if (b.contains("displayName")) new_name = *name;
    if (b.contains("photoURL")) new_photo = *photo;
    auto s = m.service->update_profile(*claims, new_name, new_photo);
    return s ? json_response(200, session_json(*s)) : fail(s.status());
  });

  // The parsed body is ignored; the caller is identified only by the bearer token.
  post("/v1/auth/delete", [&m](const HttpRequest& req, const boost::json::object&) {
    auto claims = bearer_claims(m, req);
    if (!claims) return fail(claims.status());
    auto r = m.service->delete_account(*claims);
    return r.ok() ? json_response(200, boost::json::object{}) : fail(r);
  });

  post("/v1/auth/sendPasswordResetEmail", [&m, &config](const HttpRequest& req, const boost::json::object& b) {
    auto email = str(b, "email");
    if (!email) return bad_request("email must be a string.");
    // The client's remote address goes to the service along with the origin that the mailed link
    // should start with.
    auto r = m.service->send_password_reset(*email, req.remote_address, link_origin(m, config, req));
    return r.ok() ? json_response(200, boost::json::object{}) : fail(r);
  });

  // Registered without post, so any body is neither size-checked nor parsed.
  router.add("POST", "/v1/auth/sendEmailVerification", [&m, &config](const HttpRequest& req, const Caller&) {
    auto claims = bearer_claims(m, req);
    if (!claims) return fail(claims.status());
    auto r = m.service->send_email_verification(*claims, link_origin(m, config, req));
    return r.ok() ? json_response(200, boost::json::object{}) : fail(r);
  });

  post("/v1/auth/verifyEmail", [&m](const HttpRequest&, const boost::json::object& b) {
    auto code = str(b, "oobCode");
    if (!code) return bad_request("oobCode must be a string.");
    auto r = m.service->confirm_email_verification(*code);
    return r ? json_response(200, boost::json::object{{"email", *r}}) : fail(r.status());
  });

  router.add("GET", "/v1/auth/resetPassword", [&m](const HttpRequest& req, const Caller&) {
    // A missing oobCode is passed on as "", leaving the service to refuse it.
    auto email = m.service->check_reset_code(req.query_param("oobCode").value_or(""));
    return email ? json_response(200, boost::json::object{{"email", *email}}) : fail(email.status());
  });

  post("/v1/auth/resetPassword", [&m](const HttpRequest&, const boost::json::object& b) {
    auto code = str(b, "oobCode"), password = str(b, "newPassword");
    if (!code || !password) return bad_request("oobCode and newPassword must be strings.");
    auto r = m.service->confirm_password_reset(*code, *password);
    return r.ok() ? json_response(200, boost::json::object{}) : fail(r);
  });

  router.add("GET", "/v1/auth/jwks", [&m](const HttpRequest&, const Caller&) {
    // Only public keys are published here, so that other parties can verify the ID tokens this
    // module signs.
    return json_response(200, jwks_json(m.tokens->public_keys()));
  });

  // The reset page the mailed link opens.
  router.add("GET", "/__/auth/action", [](const HttpRequest&, const Caller&) {
    HttpResponse r;
    r.content_type = "text/html; charset=utf-8";
    r.body = reset_page_html();
    // no-store keeps the page out of caches.
    r.headers.push_back({"Cache-Control", "no-store"});
    // no-referrer stops the oobCode in the page's query string from being sent in Referer headers.
    r.headers.push_back({"Referrer-Policy", "no-referrer"});
    // The page may run only its own inline script and style and may fetch only from this origin.
    // frame-ancestors 'none' forbids embedding it in frames.
    r.headers.push_back({"Content-Security-Policy",
                         "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                         "connect-src 'self'; frame-ancestors 'none'"});
    return r;
  });
}

}  // namespace uvo::auth
