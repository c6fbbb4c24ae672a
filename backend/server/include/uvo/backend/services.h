#pragma once
// What a server module (auth, storage, rules, functions) is given at start-up.
//
// Each module folder backend/server/<name>/ builds the static library uvo_backend_<name> and defines
//   namespace uvo::backend { Status register_<name>(Services& services); }
// which the server calls once at start-up, before it starts listening (the build generates the calls
// for every module folder present); an error stops the start-up. A module registers routes, hands the
// objects it made to the server to own, may install the token verifier (auth) or the access rules
// (rules), and registers what to remove when an account is deleted.
#include <functional>
#include <map>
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
  bool insecure_allow_all = false;  // tests only: every client operation is allowed
  std::string console_url;          // base of "Visit <link>" in missing-index errors ("" = own)
  std::string indexes_file;         // composite index declarations (indexes.json)
  // The modules' settings by the name of their environment variable (each is also a flag).
  std::map<std::string, std::string> settings;
  // A module setting; `fallback` when it is unset or empty.
  std::string setting(const std::string& name, const std::string& fallback = "") const {
    auto it = settings.find(name);
    return it == settings.end() || it->second.empty() ? fallback : it->second;
  }
};

struct Services {
  const Config* config = nullptr;
  Router* router = nullptr;
  Database* database = nullptr;  // rules-free server-side API
  // Installs the ID-token verifier (the auth module). Until then every caller is signed out.
  std::function<void(TokenVerifier)> set_token_verifier;
  // Installs what re-checks the accounts of open sessions (the auth module): with it, a connection's session
  // is verified again only when its token expires or an account changed; without it, every second.
  std::function<void(AccountChecker)> set_account_checker;
  // Installs the access rules (the rules module). Ignored when --insecure-allow-all is on.
  std::function<void(std::shared_ptr<const Rules>)> set_rules;
  // Resolves an "Authorization" header value into a caller with the installed verifier
  // (anonymous for an empty header; unauthenticated error for a bad token).
  std::function<Result<Caller>(const std::string& authorization_header)> resolve_caller;
  // Hands a module's object to the server, which keeps it until the server itself is gone.
  std::function<void(std::shared_ptr<void>)> keep;
  // Adds a hook run with the uid after an account is deleted: each module removes the data it owns.
  std::function<void(std::function<void(const std::string& uid)>)> add_account_deleted_hook;
  // Runs every account-deleted hook for `uid` (called by the accounts module).
  std::function<void(const std::string& uid)> account_deleted;
  // The e-mail address of an active account; "" when there is none or it is disabled (set by the accounts module).
  std::function<std::string(const std::string& uid)> active_account_email;
  // Sends a plain-text mail on the server's mail path, SMTP when configured, else the outbox (set by the accounts
  // module).
  std::function<Status(const std::string& to, const std::string& subject, const std::string& body)> send_mail;
};

}  // namespace uvo::backend
