#pragma once
// Outgoing HTTP requests of the server's modules (key sets, lyrics provider, model endpoint), through
// libcurl. Blocking; safe to call from several threads.
#include <cstddef>
#include <string>
#include <vector>

#include "uvo/backend/status.h"

namespace uvo::backend {

// A received answer (any HTTP status).
struct HttpAnswer {
  long status = 0;
  std::string body;
};

// One outgoing request.
struct OutgoingRequest {
  std::string url;
  const std::string* post_body = nullptr;    // POST with this body when set, GET otherwise
  std::vector<std::string> headers;          // "Name: value"
  long timeout_ms = 10000;                   // whole request, and the connection within it
  std::string protocols = "http,https";      // the schemes allowed, redirects included
  bool follow_redirects = true;              // up to three
  std::size_t max_answer = 8 * 1024 * 1024;  // a longer answer fails the request
  bool send_user_agent = true;               // "uvo-backend/1"
};

// Performs `request`; an unavailable error when it cannot be made, takes longer than its time-out or
// its answer is longer than allowed.
Result<HttpAnswer> http_fetch(const OutgoingRequest& request);
// GET `url` accepting JSON; errors as http_fetch.
Result<HttpAnswer> http_get(const std::string& url, long timeout_ms);
// POST a JSON body with extra headers ("Name: value"); errors as http_fetch.
Result<HttpAnswer> http_post_json(const std::string& url, const std::string& body,
                                  const std::vector<std::string>& headers, long timeout_ms);

}  // namespace uvo::backend
