#pragma once
// Who is making a request, resolved from "Authorization: Bearer <ID token>" by a pluggable verifier.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "uvo/backend/status.h"

namespace uvo::backend {

// The authenticated identity behind a request; signed_in is false for anonymous callers.
struct Caller {
  bool signed_in = false;
  std::string uid;
  std::string email;
  bool email_verified = false;
  std::string sign_in_provider;  // "password", "google.com", "apple.com", ...
  bool is_admin = false;         // set by the server: email equals the configured --admin-email
  // Trusted server code (server functions acting as themselves); never set from a token.
  bool is_server = false;
  // The ID token's issue and expiry times (seconds since the epoch); 0 when the verifier gave none.
  int64_t token_issued_at = 0;
  int64_t token_expires_at = 0;

  // The signed-out caller.
  static Caller anonymous() { return {}; }
};

// Turns an ID token into a caller; an error (kUnauthenticated) for a bad, forged or expired token.
// is_admin is filled in by the server after the verifier returns.
using TokenVerifier = std::function<Result<Caller>(std::string_view id_token)>;

// What decides, after a token was verified, whether a session on it still holds: the account behind it.
struct AccountChecker {
  // Ok while the account of `caller` (signed in at caller.token_issued_at) exists, is enabled and was not
  // signed out everywhere since; kUnauthenticated otherwise.
  std::function<Status(const Caller& caller)> still_valid;
  // A number that changes whenever an account may have changed so that still_valid answers otherwise, in
  // this process or another; nullopt when that cannot be told (every session is then checked each time).
  std::function<std::optional<uint64_t>()> generation;
};

}  // namespace uvo::backend
