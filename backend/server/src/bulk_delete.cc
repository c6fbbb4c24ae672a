/*
 * Deletes every document a query matches, in rounds: each round reads at most 400 matches, deletes
 * them in one commit, and stops when a round finds none or fewer than 400.
 */
#include "uvo/backend/bulk_delete.h"

namespace uvo::backend {
namespace {

constexpr int kBatch = 400;

}  // namespace

Status delete_matching(Database& db, Query query) {
  query.limit = kBatch;
  for (;;) {
    auto docs = db.run_query(query);
    if (!docs.ok()) return docs.status();
    if (docs->empty()) return Status::Ok();
    std::vector<Write> writes;
    writes.reserve(docs->size());
    for (const auto& d : *docs) {
      Write w;
      w.kind = Write::Kind::kDelete;
      w.path = d.path;
      writes.push_back(std::move(w));
    }
    // A short batch means no matches remain, so no further query is run; a full batch of 400
    // always leads to one more query, which may come back empty.
    const bool last = writes.size() < static_cast<size_t>(kBatch);
    if (auto committed = db.commit(std::move(writes)); !committed.ok()) return committed.status();
    if (last) return Status::Ok();
  }
}

Status delete_collection(Database& db, const std::string& collection) {
  Query q;
  q.collection = collection;
  return delete_matching(db, std::move(q));
}

}  // namespace uvo::backend
