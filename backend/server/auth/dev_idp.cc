// The sign-in popup (/__/auth/handler) and the built-in development identity provider (/__/dev-idp/...):
// an account chooser that issues ID tokens signed with the provider's own key, for local deployments.
#include <boost/json.hpp>

#include "pages.h"
#include "uvo/auth/crypto.h"
#include "uvo/auth/module.h"

namespace uvo::auth {
namespace {

using backend::Caller;
using backend::HttpRequest;
using backend::HttpResponse;
using backend::json_response;

bool is_loopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0 ||
         address == "localhost";
}

HttpResponse error_json(int status, const std::string& code, const std::string& message) {
  return json_response(status,
                       boost::json::object{{"error", boost::json::object{{"code", code}, {"message", message}}}});
}

// Pages are never cached and send no referrer. They may run only inline script and style, fetch
// only from their own origin, and cannot be framed.
HttpResponse html(std::string body) {
  HttpResponse r;
  r.content_type = "text/html; charset=utf-8";
  r.body = std::move(body);
  r.headers.push_back({"Cache-Control", "no-store"});
  r.headers.push_back({"Referrer-Policy", "no-referrer"});
  r.headers.push_back({"Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "connect-src 'self'; frame-ancestors 'none'"});
  return r;
}

// The module flag must be on. After that, the setting "on" opens sign-in to any caller; otherwise
// only loopback callers are let in.
bool dev_idp_allowed(const AuthModule& m, const HttpRequest& req) {
  if (!m.dev_idp_enabled) return false;
  return m.settings.dev_idp == "on" || is_loopback(req.remote_address);
}

}  // namespace

// The handlers capture the module and config by reference, so both must outlive the router.
void add_dev_idp_routes(AuthModule& m, const backend::Config& config, backend::Router& router) {
  router.add("GET", "/__/auth/handler", [&m, &config](const HttpRequest& req, const Caller&) {
    std::string provider = req.query_param("providerId").value_or("google.com");
    std::string origin = req.query_param("origin").value_or("");
    // The page's own origin is rebuilt from the Host header with the http scheme. An origin is
    // accepted if it matches that or any configured allowed origin.
    std::string own_origin = "http://" + req.header("host");
    boost::json::object settings{{"providerId", provider}, {"targetOrigin", origin}};
    bool origin_ok = origin == own_origin;
    for (const auto& allowed : config.allowed_origins) origin_ok = origin_ok || origin == allowed;
    // The real provider flow runs only for google.com with a client id configured. Any other case
    // falls back to the development chooser.
    const bool google_real = provider == "google.com" && !m.settings.google_client_id.empty();
    // A returning real-provider popup carries everything in its fragment and session storage.
    if (google_real) {
      settings["mode"] = "oidc";
      settings["clientId"] = m.settings.google_client_id;
      settings["authorizationEndpoint"] = "https://accounts.google.com/o/oauth2/v2/auth";
      settings["scopes"] = "openid email profile";
      // An empty origin raises no error here. In dev mode, though, an empty origin never matches
      // and gets the unknown-site error.
      if (!origin.empty() && !origin_ok) settings["error"] = "This sign-in page was opened by an unknown site.";
    } else {
      settings["mode"] = "dev";
      // Only the first failing check sets the error.
      if (provider != "google.com" && provider != "apple.com")
        settings["error"] = "Sign-in with " + provider + " is not enabled.";
      else if (!origin_ok)
        settings["error"] = "This sign-in page was opened by an unknown site.";
      else if (!dev_idp_allowed(m, req))
        settings["error"] = "Development sign-in is turned off on this server.";
    }
    return html(handler_page_html(boost::json::serialize(settings)));
  });

  router.add("POST", "/__/dev-idp/token", [&m](const HttpRequest& req, const Caller&) -> HttpResponse {
    if (!dev_idp_allowed(m, req))
      return error_json(403, "auth/operation-not-allowed", "Development sign-in is turned off on this server.");
    boost::system::error_code ec;
    // A body over 16384 bytes is swapped for an empty string, which fails to parse and gets the
    // same 400 as malformed JSON.
    auto v = boost::json::parse(req.body.size() > 16384 ? std::string() : req.body, ec);
    if (ec || !v.is_object()) return error_json(400, "auth/argument-error", "The request body must be a JSON object.");
    auto get = [&](const char* k) {
      const auto* x = v.as_object().if_contains(k);
      // A missing or non-string field reads as an empty string.
      return x && x->is_string() ? std::string(x->as_string()) : std::string();
    };
    std::string email = AuthService::normalize_email(get("email"));
    // An empty result from normalization counts as an invalid address.
    if (email.empty()) return error_json(400, "auth/invalid-email", "Please enter a valid email address.");
    std::string name = get("name").substr(0, 256);
    std::string provider = get("providerId");
    // An unknown provider falls back to google.com instead of being refused.
    if (provider != "google.com" && provider != "apple.com") provider = "google.com";
    // Uses the wall clock, not an injected one; the token lives 600 s.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    boost::json::object claims{{"iss", kDevIdpIssuer},
                               {"aud", m.settings.project_id},
                               {"sub", "dev-" + secret_digest(provider + "\n" + email).substr(0, 24)},
                               {"email", email},
                               // Not a checked mailbox: such a token never takes over an existing account.
                               {"email_verified", false},
                               {"iat", now},
                               {"exp", now + 600}};
    if (!name.empty()) claims["name"] = name;
    boost::json::object out{{"idToken", sign_jwt(m.dev_idp_key, claims)}};
    // google.com sign-ins also get a random access token of 32 alphanumeric characters after the
    // prefix.
    if (provider == "google.com") out["accessToken"] = "dev-access-" + random_id(32);
    return json_response(200, out);
  });

  router.add("GET", "/__/dev-idp/jwks", [&m](const HttpRequest&, const Caller&) {
    // Publishes the public half of the development key, so tokens issued by the route above can be
    // verified.
    return json_response(200, jwks_json({public_jwk(m.dev_idp_key)}));
  });
}

}  // namespace uvo::auth
