#pragma once
// Who is making a request, resolved from "Authorization: Bearer <ID token>" by a pluggable verifier.
#include <functional>
#include <memory>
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

  // The signed-out caller.
  static Caller anonymous() { return {}; }
};

// Turns an ID token into a caller; an error (kUnauthenticated) for a bad, forged or expired token.
// is_admin is filled in by the server after the verifier returns.
using TokenVerifier = std::function<Result<Caller>(std::string_view id_token)>;

}  // namespace uvo::backend
