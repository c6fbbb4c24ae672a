#pragma once
// The access-rules hook consulted on every client read, query result, live result and write.
// Default deny: until a rules module installs its own Rules, every client operation is refused
// (unless the server runs with --insecure-allow-all, which is for tests only).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/backend/caller.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// While the writer checks a commit's writes (in order, inside its transaction), counts a collection's documents
// as the commit has them so far, so a rule can see what earlier writes of the same batch created. Returns -1 on
// failure.
using InCommitCounter = std::function<int64_t(const std::string& collection)>;

// The counter of the commit being checked on this thread, or nullptr outside a commit check.
inline thread_local const InCommitCounter* tls_in_commit_counter = nullptr;

// Makes `counter` the current thread's in-commit counter for the scope's lifetime.
class InCommitCounterScope {
 public:
  explicit InCommitCounterScope(const InCommitCounter* counter) : saved_(tls_in_commit_counter) {
    tls_in_commit_counter = counter;
  }
  ~InCommitCounterScope() { tls_in_commit_counter = saved_; }
  InCommitCounterScope(const InCommitCounterScope&) = delete;
  InCommitCounterScope& operator=(const InCommitCounterScope&) = delete;

 private:
  const InCommitCounter* saved_;
};

// While the writer checks a commit's writes, all writes of that commit in order, so a rule on one document
// can require a companion write in the same commit (a credit spent only together with a slot claimed).
inline thread_local const std::vector<Write>* tls_commit_writes = nullptr;

// Makes `writes` the current thread's commit writes for the scope's lifetime.
class CommitWritesScope {
 public:
  explicit CommitWritesScope(const std::vector<Write>* writes) : saved_(tls_commit_writes) {
    tls_commit_writes = writes;
  }
  ~CommitWritesScope() { tls_commit_writes = saved_; }
  CommitWritesScope(const CommitWritesScope&) = delete;
  CommitWritesScope& operator=(const CommitWritesScope&) = delete;

 private:
  const std::vector<Write>* saved_;
};

// The kind of access being checked.
enum class Operation { kGet, kList, kCreate, kUpdate, kDelete };

class Rules {
 public:
  virtual ~Rules() = default;
  // May `caller` perform `op` on `path`?
  //  - kGet: path is a document path, existing is the stored document or nullptr when missing.
  //  - kList: asked once per query with the collection path and no documents (may the caller query
  //    this collection at all? false fails the query with permission-denied), then once per candidate
  //    result document with its path and content (false leaves the document out of the result; a
  //    limit counts only the documents that remain).
  //  - kCreate/kUpdate/kDelete: existing is the stored document (nullptr for a create), incoming is the
  //    document as it would be after the write with transforms applied (nullptr for a delete).
  // A denied write fails the whole batch or transaction with permission-denied.
  virtual bool allow(const Caller& caller, Operation op, std::string_view path, const Document* existing,
                     const Document* incoming) const = 0;
  // The most documents a client create may bring the collection at `collection_path` to (0 = no limit).
  // Checked by the writer inside the commit, so concurrent creates cannot pass it together.
  virtual int64_t max_documents(std::string_view collection_path) const {
    (void)collection_path;
    return 0;
  }
  // The same limit for a create made by `caller` (some collections cap only their owner's additions).
  virtual int64_t max_documents(const Caller& caller, std::string_view collection_path) const {
    (void)caller;
    return max_documents(collection_path);
  }
  // Removes the fields `caller` may not see from a document about to be returned (one-shot reads,
  // query results and live results alike). Returns true when it removed something.
  virtual bool redact(const Caller& caller, std::string_view path, Map& fields) const {
    (void)caller;
    (void)path;
    (void)fields;
    return false;
  }
  // Told of every committed change (by clients and server code alike), on the writer thread, so that
  // what the rules remember stays current; `after` is nullptr for a deletion. Keep it short.
  virtual void committed(std::string_view path, const Document* after) const {
    (void)path;
    (void)after;
  }
  // Told that changes were missed (another node's commits no longer in the change log): forgets everything
  // remembered about documents.
  virtual void changes_lost() const {}
};

// Refuses everything: the default.
class DenyAllRules final : public Rules {
 public:
  bool allow(const Caller&, Operation, std::string_view, const Document*, const Document*) const override {
    return false;
  }
};

// Allows everything and redacts nothing: --insecure-allow-all, tests only.
class AllowAllRules final : public Rules {
 public:
  bool allow(const Caller&, Operation, std::string_view, const Document*, const Document*) const override {
    return true;
  }
};

}  // namespace uvo::backend
