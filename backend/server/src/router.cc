/*
 * Provides HTTP helpers and a prefix router. query_param reads one query-string parameter, and
 * json_response and error_response serialize JSON bodies with a status. Router keeps one handler
 * per method and path prefix. Synchronous handlers are wrapped into async ones that reply at once.
 * find picks the longest matching prefix whose method equals the request's or is "*".
 */
#include "uvo/backend/router.h"

#include <boost/json.hpp>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace uvo::backend {

std::optional<std::string> HttpRequest::query_param(const std::string& name) const {
  // The parsed view points into its input, so the input must outlive it.
  const std::string target = "?" + query;
  // The leading "?" makes the raw query parse as the query part of a relative reference.
  auto parsed = boost::urls::parse_relative_ref(target);
  if (!parsed) return std::nullopt;
  for (auto param : parsed->params()) {
    // The first parameter with the name wins; a key with no "=" gives an empty string, not
    // nullopt.
    if (param.key == name) return std::string(param.has_value ? param.value : "");
  }
  return std::nullopt;
}

HttpResponse json_response(int status, const boost::json::value& body) {
  HttpResponse r;
  r.status = status;
  r.body = boost::json::serialize(body);
  return r;
}

HttpResponse error_response(const Status& status) {
  boost::json::object err;
  err["status"] = code_status_name(status.code);
  err["message"] = status.message;
  err["code"] = status.name();
  return json_response(code_http_status(status.code), boost::json::object{{"error", err}});
}

void Router::add(std::string method, std::string prefix, HttpHandler handler) {
  add_async(std::move(method), std::move(prefix),
            [handler = std::move(handler)](const HttpRequest& req, const Caller& caller, HttpReply reply) {
              reply.respond(handler(req, caller));
            });
}

void Router::add_async(std::string method, std::string prefix, AsyncHttpHandler handler) {
  for (auto& r : routes_) {
    // Registering the same method and prefix again replaces the handler and keeps the route's
    // place.
    if (r.method == method && r.prefix == prefix) {
      r.handler = std::move(handler);
      return;
    }
  }
  routes_.push_back(Route{std::move(method), std::move(prefix), std::move(handler)});
}

const AsyncHttpHandler* Router::find(const std::string& method, const std::string& path) const {
  const Route* best = nullptr;
  for (auto& r : routes_) {
    if ((r.method == method || r.method == "*") && path.compare(0, r.prefix.size(), r.prefix) == 0) {
      // The strict comparison means that between equally long prefixes, the route registered first
      // wins, for example "GET" over an earlier or later "*".
      if (!best || r.prefix.size() > best->prefix.size()) best = &r;
    }
  }
  return best ? &best->handler : nullptr;
}

// Matches on prefix alone, whatever the method; an empty prefix matches every path.
bool Router::has_path(const std::string& path) const {
  for (auto& r : routes_) {
    if (path.compare(0, r.prefix.size(), r.prefix) == 0) return true;
  }
  return false;
}

}  // namespace uvo::backend
