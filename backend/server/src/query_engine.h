#pragma once
// Plans and runs queries from the indexes: every query is one range scan per disjunct (`in` values),
// or a merge of single-field scans for equality-only queries; a query that would need an undeclared
// composite index fails with failed-precondition ("... Visit <link> ...").
#include <functional>
#include <string>
#include <vector>

#include "store.h"
#include "uvo/backend/query.h"

namespace uvo::backend {

// Decides whether a candidate document may be returned (the access rules); nullptr = all.
using Readable = std::function<bool(const Document&)>;

class QueryEngine {
 public:
  QueryEngine(Store& store, std::string console_url) : store_(store), console_url_(std::move(console_url)) {}
  // Sets the base address used in missing-index messages.
  void set_console_url(std::string url) { console_url_ = std::move(url); }
  // Validates a query and completes its ordering (inequality field first, then the document id).
  static Result<Query> normalize(const Query& query);
  // True when a document satisfies every filter of a normalized query and has every ordered field.
  static bool matches(const Query& normalized, const Document& doc);
  // Orders two documents as the normalized query does (<0, 0, >0).
  static int compare_docs(const Query& normalized, const Document& a, const Document& b);

  // Runs a query; results in query order, at most `limit` readable documents.
  Result<std::vector<Document>> run(const Query& query, const Readable& readable = nullptr);
  // Counts the readable documents a query returns.
  Result<int64_t> count(const Query& query, const Readable& readable = nullptr);

 private:
  Status execute(const Query& normalized, const Readable& readable, bool keep_docs, std::vector<Document>& out,
                 int64_t& counted);
  Store& store_;
  std::string console_url_;
};

}  // namespace uvo::backend
