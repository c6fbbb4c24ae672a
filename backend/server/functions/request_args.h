#pragma once
// Checking the `data` object of a call: every malformed field is refused with invalid-argument.
#include <boost/json.hpp>
#include <optional>
#include <string>

#include "uvo/backend/caller.h"
#include "uvo/backend/status.h"

namespace uvo::functions {

using backend::Result;
using backend::Status;

// The request object, or invalid-argument when `data` is not an object.
Result<const boost::json::object*> request_object(const boost::json::value& data);
// A string member; absent or null -> nullopt; any other type -> invalid-argument naming the field.
Result<std::optional<std::string>> optional_string(const boost::json::object& o, const char* key);
// A string member that must be present; `missing_message` when absent or null.
Result<std::string> required_string(const boost::json::object& o, const char* key, const std::string& missing_message);
// The text with blanks (spaces, tabs, line breaks) removed at both ends.
std::string trim(const std::string& text);
// ASCII lower-case copy.
std::string lower(const std::string& text);
// unauthenticated unless the caller is signed in.
Status require_signed_in(const backend::Caller& caller);

}  // namespace uvo::functions
