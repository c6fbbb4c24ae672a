#pragma once
// Reading one parameter of a request's query string (percent-decoded, '+' as a space).
#include <optional>
#include <string>

#include "uvo/backend/router.h"

namespace uvo::auth {

// The value of the first `name=` parameter of the request's query, if present.
std::optional<std::string> query_value(const backend::HttpRequest& req, const std::string& name);

}  // namespace uvo::auth
