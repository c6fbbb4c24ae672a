#pragma once
// The server-side database API for server code (server functions, account deletion, ...).
// Bypasses the access rules: callers are trusted server code. Thread-safe; calls block until done,
// except run_transaction_async.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/query.h"
#include "uvo/backend/status.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// What a committed write set produced.
struct CommitResult {
  int64_t commit_time_us = 0;            // also the server timestamp written by kServerTimestamp
  std::vector<int64_t> update_times_us;  // per write (0 for deletes)
};

// Reads made inside a transaction; the transaction fails and is retried if any read document changed.
class TransactionReader {
 public:
  virtual ~TransactionReader() = default;
  // Reads one document (nullopt when missing) and records its version.
  virtual Result<std::optional<Document>> get(const std::string& path) = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  // Reads one document; nullopt when it does not exist; invalid-argument for a bad path.
  virtual Result<std::optional<Document>> get(const std::string& path) = 0;
  // Runs a query from the indexes; failed-precondition ("... Visit <link>") when a composite index is
  // missing; invalid-argument for a malformed query.
  virtual Result<std::vector<Document>> run_query(const Query& query) = 0;
  // Counts the documents a query (without limit, or with it) returns.
  virtual Result<int64_t> count(const Query& query) = 0;
  // Commits writes all-or-nothing, durably, before returning.
  virtual Result<CommitResult> commit(std::vector<Write> writes) = 0;
  // Runs `body` (reads through the reader, returns the writes) and commits its writes atomically on
  // the condition that nothing it read has changed; retried up to `max_attempts` times when it has.
  // An error returned by `body` ends the transaction with that error (nothing is written).
  virtual Result<CommitResult> run_transaction(
      const std::function<Result<std::vector<Write>>(TransactionReader&)>& body, int max_attempts = 5) = 0;
  // Like run_transaction, but without waiting: the first attempt's `body` runs on the calling thread,
  // each later attempt through `defer` (on a worker thread); `done` runs exactly once with the outcome,
  // on whichever thread finished the transaction (maybe the store's writer), and must not block.
  virtual void run_transaction_async(std::function<Result<std::vector<Write>>(TransactionReader&)> body,
                                     int max_attempts, std::function<void(std::function<void()>)> defer,
                                     std::function<void(Result<CommitResult>)> done) {
    (void)defer;
    done(run_transaction(body, max_attempts));
  }
  // A new random 20-character document id from [A-Za-z0-9].
  virtual std::string auto_id() = 0;
};

}  // namespace uvo::backend
