#pragma once
// Result types used across the shell's module borders instead of exceptions.
#include <optional>
#include <string>
#include <utility>

namespace uvo::shell {

// A failure description, or success when `message` is empty and `ok` is true.
struct Status {
  bool ok = true;
  std::string message;

  // A successful status.
  static Status success() { return {}; }
  // A failed status carrying `msg`.
  static Status error(std::string msg) { return Status{false, std::move(msg)}; }
};

// Either a value or an error message.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // A failed result carrying `message`.
  static Result error(std::string message) {
    Result r;
    r.error_ = std::move(message);
    return r;
  }
  // True when a value is held.
  bool ok() const { return value_.has_value(); }
  // The held value; only valid when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  // The error message; empty when ok().
  const std::string& error_message() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace uvo::shell
