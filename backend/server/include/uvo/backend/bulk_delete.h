#pragma once
// Deleting many documents server-side, a bounded batch per commit.
#include <string>

#include "uvo/backend/database.h"

namespace uvo::backend {

// Deletes every document `query` matches (its limit is ignored), 400 per commit, until none is left;
// the first failed read or commit ends it with that error.
Status delete_matching(Database& db, Query query);
// Deletes every document of one collection (a collection path such as "users/<uid>/songs").
Status delete_collection(Database& db, const std::string& collection);

}  // namespace uvo::backend
