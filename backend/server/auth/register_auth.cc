// Plugs the auth module into the server: opens it on the data folder, installs the ID-token verifier,
// registers the endpoints, and removes a deleted account's data.
#include <iostream>
#include <mutex>

#include "uvo/auth/module.h"
#include "uvo/backend/services.h"

namespace uvo::auth {

void add_dev_idp_routes(AuthModule& m, const backend::Config& config, backend::Router& router);

namespace {

std::unique_ptr<AuthModule> g_module;
std::mutex g_hooks_mu;
std::vector<std::function<void(const std::string&)>> g_hooks;

void log_line(const std::string& line) { std::clog << "auth: " << line << std::endl; }

// Deletes every document of a collection (in batches), server-side.
void delete_collection(backend::Database& db, const std::string& collection) {
  for (int round = 0; round < 1000; ++round) {
    backend::Query q;
    q.collection = collection;
    q.limit = 400;
    auto docs = db.run_query(q);
    if (!docs.ok() || docs->empty()) return;
    std::vector<backend::Write> writes;
    for (const auto& d : *docs) {
      backend::Write w;
      w.kind = backend::Write::Kind::kDelete;
      w.path = d.path;
      writes.push_back(std::move(w));
    }
    if (!db.commit(std::move(writes)).ok()) return;
  }
}

}  // namespace

AuthModule* running_auth_module() { return g_module.get(); }

void add_account_deleted_hook(std::function<void(const std::string& uid)> hook) {
  std::lock_guard lock(g_hooks_mu);
  g_hooks.push_back(std::move(hook));
}

}  // namespace uvo::auth

namespace uvo::backend {

void register_auth(Services& services) {
  using namespace uvo::auth;
  const Config& config = *services.config;
  auto opened = open_auth_module(config.data_dir, settings_from_env(), log_line, [&config] {
    return "http://" + config.host + ":" + std::to_string(config.port);
  });
  if (!opened.ok()) {
    std::cerr << "uvo-backend: auth: " << opened.error().message << std::endl;
    std::exit(1);
  }
  g_module = std::move(opened.value());
  AuthModule& m = *g_module;

  services.set_token_verifier([&m](std::string_view token) -> Result<Caller> {
    auto claims = m.service->verify_id_token(std::string(token));
    if (!claims.ok()) return error(Code::kUnauthenticated, claims.error().message);
    Caller c;
    c.signed_in = true;
    c.uid = claims->uid;
    c.email = claims->email;
    c.email_verified = claims->email_verified;
    c.sign_in_provider = claims->provider;
    return c;
  });

  Database* db = services.database;
  m.service->on_account_deleted([db](const std::string& uid) {
    // The account's own documents: its songs, notes and labels, the profile and coin balance (the
    // client normally deletes those two itself just before) and a teacher's directory entry.
    if (db) {
      for (const char* sub : {"songs", "notes", "noteLabels"}) delete_collection(*db, "users/" + uid + "/" + sub);
      std::vector<Write> writes;
      for (std::string path : {"users/" + uid, "uvoCoinBalances/" + uid, "teachers/" + uid}) {
        Write w;
        w.kind = Write::Kind::kDelete;
        w.path = path;
        writes.push_back(std::move(w));
      }
      (void)db->commit(std::move(writes));
    }
    std::vector<std::function<void(const std::string&)>> hooks;
    {
      std::lock_guard lock(g_hooks_mu);
      hooks = g_hooks;
    }
    for (auto& hook : hooks) hook(uid);
  });

  add_auth_routes(m, config, *services.router);
  add_dev_idp_routes(m, config, *services.router);
}

}  // namespace uvo::backend
