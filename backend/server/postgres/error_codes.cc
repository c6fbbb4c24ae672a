#include "uvo/postgres/error_codes.h"

namespace uvo::postgres {

backend::Code code_for_sqlstate(std::string_view s) {
  using backend::Code;
  if (s.size() != 5) return Code::kUnavailable;  // no SQLSTATE: the connection itself failed
  const std::string_view cls = s.substr(0, 2);
  if (s == "40001" || s == "40P01" || s == "55P03") return Code::kAborted;
  if (cls == "40") return Code::kAborted;  // other transaction rollbacks
  if (cls == "08" || s == "57P01" || s == "57P02" || s == "57P03" || s == "53300") return Code::kUnavailable;
  if (s == "57014") return Code::kUnavailable;  // cancelled (statement timeout)
  if (cls == "53") return Code::kResourceExhausted;
  if (s == "23505") return Code::kAlreadyExists;
  if (cls == "23") return Code::kFailedPrecondition;
  if (cls == "22") return Code::kInvalidArgument;
  if (cls == "28") return Code::kUnavailable;  // the server refused our login: not the caller's fault
  return Code::kInternal;
}

}  // namespace uvo::postgres
