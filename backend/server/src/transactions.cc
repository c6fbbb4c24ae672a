// Server-side transactions: each attempt reads through a recording reader and commits its writes
// guarded by the versions it read, so a document changed in between aborts the commit and the body runs
// again. The asynchronous form does not hold a thread while its commit becomes durable: it hands its
// writes to the store's writer and is called back when the commit group holding it is durable; a
// conflict runs the body again on a worker thread, never on the writer's.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "client_api.h"
#include "paths.h"

namespace uvo::backend {
namespace {

// Records the version of every document the body reads.
class VersionRecorder : public TransactionReader {
 public:
  explicit VersionRecorder(Store& store) : store_(store) {}
  Result<std::optional<Document>> get(const std::string& path) override {
    if (auto s = check_document_path(path); !s.ok()) return s;
    auto doc = store_.reader().get(path);
    if (doc.ok()) versions[path] = doc.value() ? doc.value()->update_time_us : 0;
    return doc;
  }
  std::map<std::string, int64_t> versions;

 private:
  Store& store_;
};

// Makes `writes` conditional on every read document being unchanged: a write to a read document
// carries the version read, any other read document gets a verify write.
void guard_with_versions(const std::map<std::string, int64_t>& versions, std::vector<Write>& writes) {
  for (const auto& [path, version] : versions) {
    bool written = false;
    for (auto& w : writes) {
      if (w.path == path && !w.update_time_us) {
        w.update_time_us = version;
        written = true;
        break;
      }
    }
    if (!written) {
      Write verify;
      verify.kind = Write::Kind::kVerify;
      verify.path = path;
      verify.update_time_us = version;
      writes.push_back(std::move(verify));
    }
  }
}

struct AsyncTransaction : std::enable_shared_from_this<AsyncTransaction> {
  Store& store;
  std::function<Result<std::vector<Write>>(TransactionReader&)> body;
  int attempts_left;
  std::function<void(std::function<void()>)> defer;
  std::function<void(Result<CommitResult>)> done;

  AsyncTransaction(Store& s, std::function<Result<std::vector<Write>>(TransactionReader&)> b, int attempts,
                   std::function<void(std::function<void()>)> d, std::function<void(Result<CommitResult>)> finish)
      : store(s), body(std::move(b)), attempts_left(attempts), defer(std::move(d)), done(std::move(finish)) {}

  void attempt() {
    --attempts_left;
    VersionRecorder reader(store);
    auto writes = body(reader);
    if (!writes.ok()) return done(writes.status());
    std::vector<Write> all = std::move(writes.value());
    guard_with_versions(reader.versions, all);
    store.commit_async(std::move(all), nullptr, [self = shared_from_this()](Result<CommitResult> r) {
      // Runs on the writer thread: anything more than answering goes elsewhere.
      if (r.ok() || r.status().code != Code::kAborted || self->attempts_left <= 0) return self->done(std::move(r));
      self->defer([self] { self->attempt(); });
    });
  }
};

}  // namespace

Result<CommitResult> ServerDatabase::run_transaction(
    const std::function<Result<std::vector<Write>>(TransactionReader&)>& body, int max_attempts) {
  Status last = error(Code::kAborted, "Transaction failed.");
  for (int attempt = 0; attempt < std::max(1, max_attempts); ++attempt) {
    VersionRecorder reader(store_);
    auto writes = body(reader);
    if (!writes.ok()) return writes.status();
    std::vector<Write> all = std::move(writes.value());
    guard_with_versions(reader.versions, all);
    auto r = store_.commit(std::move(all));
    if (r.ok() || r.status().code != Code::kAborted) return r;
    last = r.status();
  }
  return last;
}

void ServerDatabase::run_transaction_async(std::function<Result<std::vector<Write>>(TransactionReader&)> body,
                                           int max_attempts, std::function<void(std::function<void()>)> defer,
                                           std::function<void(Result<CommitResult>)> done) {
  auto transaction = std::make_shared<AsyncTransaction>(store_, std::move(body), std::max(1, max_attempts),
                                                        std::move(defer), std::move(done));
  transaction->attempt();
}

}  // namespace uvo::backend
