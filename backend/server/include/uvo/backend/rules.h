#pragma once
// The access-rules hook consulted on every client read, query result, live result and write.
// Default deny: until a rules module installs its own Rules, every client operation is refused
// (unless the server runs with --insecure-allow-all, which is for tests only).
#include <cstdint>
#include <string_view>

#include "uvo/backend/caller.h"
#include "uvo/backend/value.h"

namespace uvo::backend {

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
  // Removes the fields `caller` may not see from a document about to be returned (one-shot reads,
  // query results and live results alike). Returns true when it removed something.
  virtual bool redact(const Caller& caller, std::string_view path, Map& fields) const {
    (void)caller; (void)path; (void)fields;
    return false;
  }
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
