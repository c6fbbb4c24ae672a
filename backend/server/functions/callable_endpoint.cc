// POST /v1/functions/<region>/<name> with {"data": …}: answers {"result": …}, or an error status with
// {"error": {"status", "message"}} (the callable-function protocol).
#include <boost/json.hpp>
#include <iostream>

#include "uvo/functions/functions.h"

namespace uvo::functions {

using backend::Code;
using backend::error;
using backend::error_response;
using backend::HttpRequest;
using backend::HttpResponse;

namespace {

// Request bodies over 1 MiB are refused before they are parsed.
constexpr size_t kMaxBody = 1 << 20;
constexpr std::string_view kPrefix = "/v1/functions/";

// The answer to a finished call; an internal failure or a conflict that outlasted its retries is logged.
HttpResponse function_response(const std::string& name, Result<boost::json::value> result) {
  if (!result.ok()) {
    auto status = result.status();
    // Only internal failures and conflicts that used up their retries are logged; other errors are
    // the caller's own and go back unlogged.
    if (status.code == Code::kInternal || status.code == Code::kAborted) {
      std::clog << "functions: " << name << " failed: " << status.message << std::endl;
    }
    // An aborted call is turned into kUnavailable with a message asking the user to try again,
    // because a retry may succeed.
    if (status.code == Code::kAborted) {
      status = error(Code::kUnavailable, "The server was busy with other changes to the same data. Please try again.");
    }
    return error_response(status);
  }
  // A successful result is wrapped as {"result": value} with status 200.
  return backend::json_response(200, boost::json::object{{"result", std::move(result.value())}});
}

}  // namespace

void add_function_routes(ServerFunctions& functions, backend::Router& router) {
  router.add_async(
      "POST", std::string(kPrefix),
      [&functions](const HttpRequest& req, const Caller& caller, backend::HttpReply reply) {
        // The remainder must be exactly "<region>/<name>": a wrong region, a missing slash or a
        // second slash all give 404. For example, "<kRegion>/foo" gives the name "foo", while
        // "<kRegion>/foo/bar" is refused.
        std::string rest = req.path.substr(kPrefix.size());
        auto slash = rest.find('/');
        if (slash == std::string::npos || rest.substr(0, slash) != kRegion ||
            rest.find('/', slash + 1) != std::string::npos) {
          return reply.respond(error_response(error(Code::kNotFound, "There is no function at " + req.path + ".")));
        }
        std::string name = rest.substr(slash + 1);
        // The size is checked only after the path, so a request to an unknown function gets 404
        // whatever its size.
        if (req.body.size() > kMaxBody) {
          return reply.respond(error_response(error(Code::kInvalidArgument, "The request is too large.")));
        }
        boost::system::error_code ec;
        auto body = boost::json::parse(req.body, ec);
        // Keys besides "data" are ignored; a body that is not JSON, not an object, or has no
        // "data" gets kInvalidArgument.
        if (ec || !body.is_object() || !body.get_object().contains("data")) {
          return reply.respond(
              error_response(error(Code::kInvalidArgument, "The request body must be a JSON object with \"data\".")));
        }
        // The completion captures the name and respond by value, so it does not depend on this
        // handler's locals, which are gone by the time an asynchronous call finishes.
        functions.call_async(name, caller, body.get_object().at("data"), reply.defer,
                             [name, respond = reply.respond](Result<boost::json::value> result) {
                               respond(function_response(name, std::move(result)));
                             });
      });
}

}  // namespace uvo::functions
