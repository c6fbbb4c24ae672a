/*
 * Helpers that validate the fields of a call's data object, tidy text for comparison, and check
 * that the caller is signed in; each check returns a Result or Status that a handler can return
 * unchanged on failure.
 */
#include "request_args.h"

#include <algorithm>
#include <cctype>

namespace uvo::functions {

using backend::Code;
using backend::error;

Result<const boost::json::object*> request_object(const boost::json::value& data) {
  if (!data.is_object()) return error(Code::kInvalidArgument, "The request must be an object.");
  // The pointer refers into data, so it is only valid while data lives.
  return &data.get_object();
}

Result<std::optional<std::string>> optional_string(const boost::json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  // A JSON null is treated the same as a missing key.
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return error(Code::kInvalidArgument, std::string("\"") + key + "\" must be a string.");
  return std::optional<std::string>(std::string(v->get_string()));
}

Result<std::string> required_string(const boost::json::object& o, const char* key, const std::string& missing_message) {
  auto v = optional_string(o, key);
  if (!v.ok()) return v.status();
  if (!v.value()) return error(Code::kInvalidArgument, missing_message);
  return *v.value();
}

std::string trim(const std::string& text) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // When every character is blank, begin ends up past end and the result is empty; for example "
  // \t " gives "".
  return begin < end ? std::string(begin, end) : std::string();
}

std::string lower(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

Status require_signed_in(const backend::Caller& caller) {
  // A signed-in flag without a uid is refused too.
  if (!caller.signed_in || caller.uid.empty()) {
    return error(Code::kUnauthenticated, "You must be signed in to do this.");
  }
  return Status::Ok();
}

}  // namespace uvo::functions
