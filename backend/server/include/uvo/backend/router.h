#pragma once
// The HTTP router: modules register handlers for a method and a path prefix.
// Handlers run on a worker pool (they may block on the database or on outgoing HTTP calls); an
// asynchronous handler returns at once and answers later, so it holds no worker while it waits.
#include <boost/json/fwd.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/caller.h"
#include "uvo/backend/status.h"

namespace uvo::backend {

// One HTTP request as a handler sees it.
struct HttpRequest {
  std::string method;                          // "GET", "POST", ...
  std::string path;                            // decoded target without the query, e.g. "/v1/functions/x"
  std::string query;                           // raw query string without '?', may be empty
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::string remote_address;
  // A header value ("" when absent); `name` must be lower-case.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  // The value of a query parameter (percent-decoded), if present.
  std::optional<std::string> query_param(const std::string& name) const;
};

// The answer to a request.
struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers
};

// A JSON answer with the given status.
HttpResponse json_response(int status, const boost::json::value& body);
// The error answer {"error":{"status":"INVALID_ARGUMENT","message":...,"code":...}} with the code's HTTP status;
// "code" is the status's name() (its reason when a module named the error, else the code's wire name).
HttpResponse error_response(const Status& status);

// A request handler: the request and its authenticated caller in, the answer out.
using HttpHandler = std::function<HttpResponse(const HttpRequest&, const Caller&)>;

// How an asynchronous handler answers: `respond` exactly once, from any thread (it must not block);
// `defer` runs follow-up work on the route's worker pool.
struct HttpReply {
  std::function<void(HttpResponse)> respond;
  std::function<void(std::function<void()>)> defer;
};
// A handler that may answer after it returns (e.g. once its database commit is durable).
using AsyncHttpHandler = std::function<void(const HttpRequest&, const Caller&, HttpReply)>;

// Maps method + path prefix to handlers; the longest matching prefix wins.
class Router {
 public:
  // Registers `handler` for `method` ("GET", "POST", ..., or "*" for any) and every path starting
  // with `prefix` (e.g. "/v1/auth/"). A later registration of the same pair replaces the earlier.
  void add(std::string method, std::string prefix, HttpHandler handler);
  // The same for a handler that answers through its HttpReply.
  void add_async(std::string method, std::string prefix, AsyncHttpHandler handler);
  // The handler for a request (a plain handler answers through its reply when it returns), or nullptr
  // when no route matches.
  const AsyncHttpHandler* find(const std::string& method, const std::string& path) const;
  // True when some route (any method) matches the path; used to tell 404 from 405.
  bool has_path(const std::string& path) const;

 private:
  struct Route {
    std::string method, prefix;
    AsyncHttpHandler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace uvo::backend
