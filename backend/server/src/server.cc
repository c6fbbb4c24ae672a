#include "server.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio.hpp>
#include <ctime>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "client_api.h"
#include "http_server.h"
#include "live_queries.h"
#include "query_engine.h"
#include "store_sqlite.h"
#include "uvo/backend/text_escapes.h"

namespace json = boost::json;

namespace uvo::backend {
namespace {

json::object error_json(const Status& s) { return json::object{{"code", code_name(s.code)}, {"message", s.message}}; }

// One WebSocket client: requests, listeners and the caller it authenticated as.
//
// At most kMaxInFlight requests of one connection run at once; beyond that the connection stops being
// read until one finishes, so a client that floods requests waits behind its own backlog, not others.
// The session is checked again (expiry, revocation, a disabled or deleted account) before requests
// once a second and by the server's periodic sweep; a session that no longer holds ends the connection.
// A check costs only what can have changed: the token's expiry is compared with the clock, and its
// account is looked at again only when the accounts changed since it was last looked at.
class DbSocket : public WsConnectionHandler, public CheckedSession, public std::enable_shared_from_this<DbSocket> {
 public:
  static constexpr int kMaxInFlight = 8;

  DbSocket(uint64_t id, std::shared_ptr<WsOutput> out, Caller caller, ClientApi& api, LiveQueries& live,
           boost::asio::thread_pool& workers, std::function<Result<Caller>(const std::string&)> verify,
           const AccountChecker& accounts, size_t signed_in_message_bytes)
      : id_(id),
        out_(std::move(out)),
        caller_(std::move(caller)),
        api_(api),
        live_(live),
        workers_(workers),
        verify_(std::move(verify)),
        accounts_(accounts),
        signed_in_message_bytes_(signed_in_message_bytes) {}

  bool on_message(std::string message) override {
    if (!session_holds(false)) return false;
    auto request = decode_request_text(message);
    if (!request.ok()) {
      // Answer with the request id when it can still be read.
      json::object answer{{"type", "error"}, {"error", error_json(request.status())}};
      if (auto j = parse_json(message); j.ok() && j->is_object()) {
        if (auto* id = j->as_object().if_contains("id"); id && id->is_int64()) {
          answer["type"] = "result";
          answer["id"] = id->get_int64();
        }
        if (auto* t = j->as_object().if_contains("target"); t && t->is_int64()) {
          answer["type"] = "error";
          answer["target"] = t->get_int64();
        }
      }
      out_->send(json::serialize(answer));
      return true;
    }
    Request& r = request.value();
    switch (r.kind) {
      case Request::Kind::kPing:
        out_->send(r.id ? "{\"type\":\"pong\",\"id\":" + std::to_string(*r.id) + "}"
                        : std::string("{\"type\":\"pong\"}"));
        return true;
      case Request::Kind::kAuth: {
        // Read before the token is verified: an account change after this makes the next check look again.
        const std::optional<uint64_t> generation = account_generation();
        auto who = r.token.empty() ? Result<Caller>(Caller::anonymous()) : verify_(r.token);
        json::object answer{{"type", "auth"}};
        if (r.id) answer["id"] = *r.id;
        if (!who.ok()) {
          answer["error"] = error_json(who.status());
        } else {
          // A new identity starts from no listeners: the client listens again.
          live_.drop_session(id_);
          std::lock_guard lock(mu_);
          caller_ = who.value();
          token_ = caller_.signed_in ? r.token : std::string();
          last_check_ = std::chrono::steady_clock::now();
          checked_generation_ = generation;
          ++signed_in_times_;
          answer["uid"] = caller_.signed_in ? json::value(caller_.uid) : json::value(nullptr);
          if (caller_.signed_in) out_->set_message_limit(signed_in_message_bytes_);
        }
        out_->send(json::serialize(answer));
        return true;
      }
      case Request::Kind::kListen: live_.listen(id_, out_, caller(), std::move(r)); return true;
      case Request::Kind::kUnlisten: live_.unlisten(id_, *r.target); return true;
      case Request::Kind::kCommit:
        in_flight_.fetch_add(1);
        answer_with(std::move(r));
        return in_flight_.load() < kMaxInFlight;
      default: {
        in_flight_.fetch_add(1);
        auto self = shared_from_this();
        boost::asio::post(workers_, [self, r = std::move(r)]() mutable { self->answer_with(std::move(r)); });
        return in_flight_.load() < kMaxInFlight;
      }
    }
  }

  void on_close() override { live_.drop_session(id_); }

  void recheck(std::optional<uint64_t> account_generation) override { (void)session_holds(true, account_generation); }

  // Checks the signed-in session again (at most once a second unless `force`); ends the connection and
  // its listeners when it no longer holds. `generation`: the accounts' change generation read just now by
  // the caller; read here when not given.
  bool session_holds(bool force, std::optional<std::optional<uint64_t>> generation = std::nullopt) {
    std::string token;
    Caller who;
    std::optional<uint64_t> checked;
    uint64_t sign_in = 0;
    {
      std::lock_guard lock(mu_);
      if (!caller_.signed_in || ended_) return !ended_;
      auto now = std::chrono::steady_clock::now();
      if (!force && now - last_check_ < std::chrono::seconds(1)) return true;
      last_check_ = now;
      token = token_;
      who = caller_;
      checked = checked_generation_;
      sign_in = signed_in_times_;
    }
    if (holds(token, who, sign_in, checked, generation ? *generation : account_generation())) return true;
    {
      std::lock_guard lock(mu_);
      ended_ = true;
      caller_ = Caller::anonymous();
      token_.clear();
    }
    live_.drop_session(id_);
    json::object answer{{"type", "auth"},
                        {"error", json::object{{"code", "unauthenticated"},
                                               {"message", "Your session has ended. Please sign in again."}}}};
    out_->send(json::serialize(answer));
    out_->close("session ended");
    return false;
  }

 private:
  Caller caller() {
    std::lock_guard lock(mu_);
    return caller_;
  }

  std::optional<uint64_t> account_generation() const {
    return accounts_.generation ? accounts_.generation() : std::nullopt;
  }

  // Whether the session of `token` (its `sign_in`th, verified as `who`, its account last looked at in
  // generation `checked`) still holds, the accounts being in `generation` now. Without the times of the
  // token or a way to look at accounts, the token is verified again in full.
  bool holds(const std::string& token, const Caller& who, uint64_t sign_in, std::optional<uint64_t> checked,
             std::optional<uint64_t> generation) {
    if (token.empty() || who.token_expires_at == 0 || !accounts_.still_valid) {
      auto again = verify_(token);
      return again.ok() && again->signed_in;
    }
    if (static_cast<int64_t>(std::time(nullptr)) >= who.token_expires_at) return false;
    if (generation && checked == generation) return true;
    if (!accounts_.still_valid(who).ok()) return false;
    std::lock_guard lock(mu_);
    if (signed_in_times_ == sign_in) checked_generation_ = generation;
    return true;
  }

  void answer_with(Request r) {
    auto out = out_;
    std::optional<int64_t> id = r.id;
    auto self = shared_from_this();
    api_.handle(std::move(r), caller(), [self, out, id](Result<json::value> result) {
      json::object answer{{"type", "result"}};
      if (id) answer["id"] = *id;
      if (result.ok())
        answer["result"] = std::move(result.value());
      else
        answer["error"] = error_json(result.status());
      out->send(json::serialize(answer));
      if (self->in_flight_.fetch_sub(1) == kMaxInFlight) out->resume_reading();
    });
  }

  uint64_t id_;
  std::shared_ptr<WsOutput> out_;
  std::mutex mu_;
  Caller caller_;
  std::string token_;
  std::chrono::steady_clock::time_point last_check_ = std::chrono::steady_clock::now();
  std::optional<uint64_t> checked_generation_;  // the accounts' generation when the account last held
  uint64_t signed_in_times_ = 0;                // successful auth requests so far
  bool ended_ = false;
  std::atomic<int> in_flight_{0};
  ClientApi& api_;
  LiveQueries& live_;
  boost::asio::thread_pool& workers_;
  std::function<Result<Caller>(const std::string&)> verify_;
  const AccountChecker& accounts_;
  size_t signed_in_message_bytes_;
};

}  // namespace

struct Server::Loop {
  boost::asio::io_context io;
  boost::asio::thread_pool workers{4};        // database requests
  boost::asio::thread_pool call_workers{16};  // accounts, server functions, files: may wait on others
  boost::asio::steady_timer sweep_timer{io};
};

Server::Server(Config config)
    : config_(std::move(config)),
      loop_(std::make_unique<Loop>()),
      rules_(std::make_unique<RulesHolder>(config_.insecure_allow_all)) {}

Server::~Server() {
  stop();
  loop_->workers.join();
  loop_->call_workers.join();
  // The modules' objects go before the store they use, the last registered first: a later module may use an
  // earlier one's (the calendar's reminder sender mails through the accounts module).
  while (!module_objects_.empty()) module_objects_.pop_back();
  // The store's own threads stop handing changes to the live queries before these go.
  if (store_) {
    store_->set_change_listener(nullptr);
    store_->set_gap_listener(nullptr);
  }
  live_.reset();
  store_.reset();
}

Result<Caller> Server::verify_token(const std::string& token) {
  TokenVerifier verifier;
  {
    std::lock_guard lock(verifier_mu_);
    verifier = verifier_;
  }
  if (!verifier) return Caller::anonymous();  // no accounts module: everyone is signed out
  auto who = verifier(token);
  if (!who.ok()) return who;
  who->is_server = false;
  // The administrator is the configured address, compared without regard to case, once verified.
  who->is_admin = who->signed_in && who->email_verified && !config_.admin_email.empty() &&
                  boost::algorithm::iequals(who->email, config_.admin_email);
  return who;
}

Result<Caller> Server::resolve_caller(const std::string& authorization) {
  if (authorization.empty()) return Caller::anonymous();
  constexpr std::string_view kBearer = "Bearer ";
  if (authorization.size() <= kBearer.size() || authorization.compare(0, kBearer.size(), kBearer) != 0) {
    return error(Code::kUnauthenticated, "The Authorization header must be \"Bearer <ID token>\".");
  }
  return verify_token(authorization.substr(kBearer.size()));
}

Result<unsigned short> Server::start(const std::function<Status(Services&)>& register_modules,
                                     const StoreOpener& open_store) {
  std::vector<CompositeIndex> composites;
  if (!config_.indexes_file.empty()) {
    auto loaded = load_index_config(config_.indexes_file);
    if (!loaded.ok()) return loaded.status();
    composites = std::move(loaded.value());
  }
  if (open_store) {
    auto store = open_store(config_, std::move(composites));
    if (!store.ok()) return store.status();
    store_ = std::move(store.value());
  } else {
    auto store = SqliteStore::open(config_.data_dir, std::move(composites));
    if (!store.ok()) return store.status();
    store_ = std::move(store.value());
  }
  if (auto* sqlite = dynamic_cast<SqliteStore*>(store_.get()); sqlite && config_.log_level == "debug") {
    sqlite->set_activity_log([](const std::string& line) { std::cerr << "uvo-backend: " << line << "\n"; });
  }
  engine_ = std::make_unique<QueryEngine>(*store_, config_.console_url);
  api_ = std::make_unique<ClientApi>(*store_, *engine_, *rules_);
  database_ = std::make_unique<ServerDatabase>(*store_, *engine_);
  live_ = std::make_unique<LiveQueries>(*store_, *engine_, *rules_);
  store_->set_change_listener([this, live = live_.get()](ChangeBatch batch) {
    auto rules = rules_->get();
    for (const auto& c : *batch) rules->committed(c.path, c.after ? &*c.after : nullptr);
    live->on_changes(std::move(batch));
  });
  store_->set_gap_listener([this, live = live_.get()] {
    rules_->get()->changes_lost();
    live->resync();
  });

  // One-shot database requests over HTTP: POST /v1/db/{get,query,count,commit}.
  router_.add("POST", "/v1/db/", [this](const HttpRequest& req, const Caller& caller) {
    std::string op = req.path.substr(std::string("/v1/db/").size());
    if (op != "get" && op != "query" && op != "count" && op != "commit") {
      return error_response(error(Code::kNotFound, "Unknown database operation \"" + op + "\"."));
    }
    auto request = decode_request_text(req.body, op);
    if (!request.ok()) return error_response(request.status());
    std::promise<Result<json::value>> promise;
    auto future = promise.get_future();
    api_->handle(std::move(request.value()), caller,
                 [&promise](Result<json::value> r) { promise.set_value(std::move(r)); });
    auto result = future.get();
    if (!result.ok()) return error_response(result.status());
    return json_response(200, result.value());
  });

  // The page that missing-index errors link to: shows the index to declare in backend/indexes.json.
  router_.add("GET", "/console/indexes", [](const HttpRequest& req, const Caller&) {
    // A single-field index switched off by a field override: its entry in "fieldOverrides" changes.
    const auto single_field = req.query_param("create_exemption");
    std::string wanted = single_field ? *single_field : req.query_param("create_composite").value_or("");
    std::string escaped = html_escape(wanted);
    HttpResponse r;
    r.content_type = "text/html; charset=utf-8";
    r.body = single_field
                 ? "<!doctype html><meta charset=utf-8><title>uvo-backend indexes</title><h1>Single-field index "
                   "needed</h1><p>Put this entry in place of the field's entry in the <code>fieldOverrides</code> "
                   "array of <code>backend/indexes.json</code> and restart uvo-backend.</p><pre>" +
                       escaped + "</pre>"
                 : "<!doctype html><meta charset=utf-8><title>uvo-backend indexes</title><h1>Composite index "
                   "needed</h1><p>Add this entry to the <code>indexes</code> array of "
                   "<code>backend/indexes.json</code> and restart uvo-backend; existing documents are indexed at "
                   "start-up.</p><pre>" +
                       escaped + "</pre>";
    return r;
  });

  services_.config = &config_;
  services_.router = &router_;
  services_.database = database_.get();
  services_.set_token_verifier = [this](TokenVerifier v) {
    std::lock_guard lock(verifier_mu_);
    verifier_ = std::move(v);
  };
  // Installed before the server starts listening, so every connection sees it unchanged.
  services_.set_account_checker = [this](AccountChecker checker) { account_checker_ = std::move(checker); };
  services_.set_rules = [this](std::shared_ptr<const Rules> r) { rules_->set(std::move(r)); };
  services_.resolve_caller = [this](const std::string& h) { return resolve_caller(h); };
  services_.keep = [this](std::shared_ptr<void> object) { module_objects_.push_back(std::move(object)); };
  services_.add_account_deleted_hook = [this](std::function<void(const std::string&)> hook) {
    std::lock_guard lock(account_hooks_mu_);
    account_hooks_.push_back(std::move(hook));
  };
  services_.account_deleted = [this](const std::string& uid) {
    std::vector<std::function<void(const std::string&)>> hooks;
    {
      std::lock_guard lock(account_hooks_mu_);
      hooks = account_hooks_;
    }
    for (auto& hook : hooks) hook(uid);
  };
  if (auto s = register_modules(services_); !s.ok()) return s;

  HttpServerOptions options;
  options.config = &config_;
  options.router = &router_;
  options.workers = &loop_->workers;
  options.call_workers = &loop_->call_workers;
  // Without access rules (tests only) a signed-out caller may do everything, so may send as much.
  if (config_.insecure_allow_all) options.max_unauthenticated_bytes = options.max_body_bytes;
  options.resolve_caller = [this](const std::string& h) { return resolve_caller(h); };
  options.make_ws_handler = [this, limit = options.max_ws_message_bytes](std::shared_ptr<WsOutput> out,
                                                                         const Caller& caller) {
    auto socket = std::make_shared<DbSocket>(
        next_session_++, std::move(out), caller, *api_, *live_, loop_->workers,
        [this](const std::string& token) { return verify_token(token); }, account_checker_, limit);
    std::lock_guard lock(sockets_mu_);
    sockets_.push_back(socket);
    return socket;
  };
  http_ = std::make_unique<HttpServer>(loop_->io, std::move(options));
  auto port = http_->start();
  if (port.ok()) sweep_sessions();
  if (!port.ok()) return port.status();
  if (config_.console_url.empty()) {
    config_.console_url = "http://" + config_.host + ":" + std::to_string(port.value()) + "/console/indexes";
  }
  engine_->set_console_url(config_.console_url);
  config_.port = port.value();
  return port;
}

void Server::run() {
  boost::asio::signal_set signals(loop_->io, SIGINT, SIGTERM);
  signals.async_wait([this](const boost::system::error_code&, int) { loop_->io.stop(); });
  std::thread second([this] { loop_->io.run(); });
  loop_->io.run();
  second.join();
}

void Server::sweep_sessions() {
  loop_->sweep_timer.expires_after(std::chrono::seconds(1));
  loop_->sweep_timer.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    std::vector<std::shared_ptr<CheckedSession>> live;
    {
      std::lock_guard lock(sockets_mu_);
      std::vector<std::weak_ptr<CheckedSession>> kept;
      for (auto& w : sockets_) {
        if (auto s = w.lock()) {
          live.push_back(s);
          kept.push_back(w);
        }
      }
      sockets_.swap(kept);
    }
    // Off the network threads: a check may read the account store. The accounts' generation is read once
    // for every session.
    boost::asio::post(loop_->call_workers, [this, live = std::move(live)] {
      const std::optional<uint64_t> generation =
          account_checker_.generation ? account_checker_.generation() : std::nullopt;
      for (auto& s : live) s->recheck(generation);
    });
    sweep_sessions();
  });
}

void Server::stop() { loop_->io.stop(); }

}  // namespace uvo::backend
