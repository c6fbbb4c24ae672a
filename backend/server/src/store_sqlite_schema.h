#pragma once
// The tables of the embedded document store, and the steps that bring a file made by an older version up
// to them (recorded in the file's user_version).
#include <sqlite3.h>

#include "uvo/backend/status.h"

namespace uvo::backend {

// The layout new files get and older files are converted to.
inline constexpr int kDocumentStoreLayout = 1;

// Creates the tables of an empty file, or converts the tables of a file with an older layout (in one
// transaction: a failed conversion leaves the file as it was). `db` is open for writing.
Status prepare_document_tables(sqlite3* db);

}  // namespace uvo::backend
