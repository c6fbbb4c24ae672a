#pragma once
// What a commit changed, and the check a store runs on each of its writes: shared by the stores and
// their listeners.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/status.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// One document changed by a commit (before/after absent for a create/delete).
struct Change {
  std::string path;
  std::string collection;
  std::optional<Document> before;
  std::optional<Document> after;
};
using ChangeBatch = std::shared_ptr<const std::vector<Change>>;

// A check run by the writer for each write, with the document before and after it and every write of the
// same commit in order (the access rules).
using WriteCheck = std::function<Status(const Write& write, const Document* before, const Document* after,
                                        const std::vector<Write>& commit_writes)>;

}  // namespace uvo::backend
