#pragma once
// The database operations clients make (over HTTP and the WebSocket), with the access rules applied,
// and the rules-free server-side Database for server code.
#include <boost/json.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <random>

#include "query_engine.h"
#include "store.h"
#include "uvo/backend/caller.h"
#include "uvo/backend/database.h"
#include "uvo/backend/rules.h"
#include "wire.h"

namespace uvo::backend {

// Holds the installed access rules (deny-all until a rules module installs its own).
class RulesHolder {
 public:
  explicit RulesHolder(bool allow_all);
  void set(std::shared_ptr<const Rules> rules);
  std::shared_ptr<const Rules> get() const;

 private:
  bool allow_all_;
  mutable std::mutex mu_;
  std::shared_ptr<const Rules> rules_;
};

// The answer to a one-shot request: JSON on success.
using Answer = std::function<void(Result<boost::json::value>)>;

class ClientApi {
 public:
  ClientApi(Store& store, QueryEngine& engine, RulesHolder& rules) : store_(store), engine_(engine), rules_(rules) {}
  // Runs get / query / count / commit for `caller`; `answer` is called once (maybe on another thread).
  void handle(Request request, const Caller& caller, Answer answer);
  // A document as `caller` may see it (fields redacted), or nullopt when the rules hide it.
  static bool readable(const Rules& rules, const Caller& caller, const Document& doc, Operation op);

 private:
  // Refuses a create by `caller` that would take its collection past the rules' limit (writer thread only).
  Status within_limit(const Rules& rules, const Caller& caller, const std::string& path);
  Store& store_;
  QueryEngine& engine_;
  RulesHolder& rules_;
};

// The server-side Database (no rules).
class ServerDatabase : public Database {
 public:
  ServerDatabase(Store& store, QueryEngine& engine) : store_(store), engine_(engine) {}
  Result<std::optional<Document>> get(const std::string& path) override;
  Result<std::vector<Document>> run_query(const Query& query) override;
  Result<int64_t> count(const Query& query) override;
  Result<CommitResult> commit(std::vector<Write> writes) override;
  Result<CommitResult> run_transaction(const std::function<Result<std::vector<Write>>(TransactionReader&)>& body,
                                       int max_attempts) override;
  void run_transaction_async(std::function<Result<std::vector<Write>>(TransactionReader&)> body, int max_attempts,
                             std::function<void(std::function<void()>)> defer,
                             std::function<void(Result<CommitResult>)> done) override;
  std::string auto_id() override;

 private:
  Store& store_;
  QueryEngine& engine_;
};

// A new random 20-character id from [A-Za-z0-9].
std::string random_document_id();

}  // namespace uvo::backend
