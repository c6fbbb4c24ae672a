#pragma once
// What a server module (auth, storage, rules, functions) is given at start-up.
//
// Each module folder backend/server/<name>/ builds the static library uvo_backend_<name> and defines
//   namespace uvo::backend { void register_<name>(Services& services); }
// which the server calls once at start-up, before it starts listening (the build generates the calls
// for every module folder present). A module registers routes, and may install the token verifier
// (auth) or the access rules (rules).
#include <memory>
#include <string>
#include <vector>

#include "uvo/backend/caller.h"
#include "uvo/backend/database.h"
#include "uvo/backend/router.h"
#include "uvo/backend/rules.h"

namespace uvo::backend {

// The server's settings (command line / environment).
struct Config {
  std::string host = "127.0.0.1";
  unsigned short port = 8790;
  std::string data_dir;                      // absolute; created when missing
  std::string web_root;                      // "" = no static web app
  std::vector<std::string> allowed_origins;  // CORS allow-list
  std::string admin_email;
  std::string log_level = "info";
  bool insecure_allow_all = false;           // tests only: every client operation is allowed
  std::string console_url;                   // base of "Visit <link>" in missing-index errors ("" = own)
  std::string indexes_file;                  // composite index declarations (indexes.json)
};

struct Services {
  const Config* config = nullptr;
  Router* router = nullptr;
  Database* database = nullptr;  // rules-free server-side API
  // Installs the ID-token verifier (the auth module). Until then every caller is signed out.
  std::function<void(TokenVerifier)> set_token_verifier;
  // Installs the access rules (the rules module). Ignored when --insecure-allow-all is on.
  std::function<void(std::shared_ptr<const Rules>)> set_rules;
  // Resolves an "Authorization" header value into a caller with the installed verifier
  // (anonymous for an empty header; unauthenticated error for a bad token).
  std::function<Result<Caller>(const std::string& authorization_header)> resolve_caller;
};

}  // namespace uvo::backend
