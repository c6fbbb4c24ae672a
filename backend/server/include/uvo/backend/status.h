#pragma once
// Status and Result: how errors cross module borders in uvo-backend (no exceptions across modules).
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace uvo::backend {

// The error kinds of the database and HTTP API; each maps to one wire code and one HTTP status.
enum class Code {
  kOk,
  kInvalidArgument,
  kFailedPrecondition,
  kNotFound,
  kAlreadyExists,
  kPermissionDenied,
  kUnauthenticated,
  kAborted,
  kResourceExhausted,
  kUnavailable,
  kInternal,
};

// The lower-case wire name of a code ("permission-denied", "failed-precondition", ...).
const char* code_name(Code code);
// The upper-case status name of the callable protocol ("PERMISSION_DENIED", ...).
const char* code_status_name(Code code);
// The HTTP status that answers a code (400, 403, 404, 409, 412, 500, 503, ...).
int code_http_status(Code code);

// An outcome without a value: ok, or a code with a human-readable message.
struct Status {
  Code code = Code::kOk;
  std::string message;
  // The name clients see for this error when a module names its errors itself (e.g. "auth/wrong-password");
  // empty when the code's wire name is the error's name.
  std::string reason;
  // True when no error happened.
  bool ok() const { return code == Code::kOk; }
  // The name clients see: `reason` when set, else the code's wire name.
  std::string name() const { return reason.empty() ? code_name(code) : reason; }
  // The ok status.
  static Status Ok() { return {}; }
};

// Builds an error status.
inline Status error(Code code, std::string message) { return Status{code, std::move(message), {}}; }
// Builds an error status that clients see under a module's own error name `reason`.
inline Status error(Code code, std::string message, std::string reason) {
  return Status{code, std::move(message), std::move(reason)};
}

// A value or an error status.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}         // NOLINT: implicit from a value
  Result(Status status) : v_(std::move(status)) {}  // NOLINT: implicit from an error
  // True when a value is held.
  bool ok() const { return std::holds_alternative<T>(v_); }
  // The same as ok().
  explicit operator bool() const { return ok(); }
  // The held value (only when ok()).
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The error (only when !ok()); an ok status otherwise.
  Status status() const { return ok() ? Status::Ok() : std::get<Status>(v_); }

 private:
  std::variant<T, Status> v_;
};

}  // namespace uvo::backend
