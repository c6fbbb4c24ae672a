#pragma once
// A value or an error, used across the auth module's borders instead of exceptions.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace uvo::auth {

// An error with a machine code (for the client, e.g. "auth/wrong-password") and a readable message.
struct Error {
  std::string code;
  std::string message;
  int http_status = 400;
};

// Holds either a T or an Error.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit on purpose
  Result(Error error) : v_(std::move(error)) {}  // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// The value-less success marker for Result<Ok>.
struct Ok {};

}  // namespace uvo::auth
