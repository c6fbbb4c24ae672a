#pragma once
// Outgoing HTTP requests of the functions (lyrics provider, model endpoint), through libcurl.
#include <string>
#include <vector>

#include "uvo/backend/status.h"

namespace uvo::functions {

// A received answer (any HTTP status).
struct HttpAnswer {
  long status = 0;
  std::string body;
};

// GET `url`; an unavailable error when the request cannot be made or takes longer than `timeout_ms`.
backend::Result<HttpAnswer> http_get(const std::string& url, long timeout_ms);
// POST a JSON body with extra headers ("Name: value"); errors as http_get.
backend::Result<HttpAnswer> http_post_json(const std::string& url, const std::string& body,
                                           const std::vector<std::string>& headers, long timeout_ms);
// The text percent-encoded for a query string value.
std::string url_encode(const std::string& text);

}  // namespace uvo::functions
