#pragma once
// The document store as the server uses it, whatever engine keeps the documents: the embedded SQLite
// store (store_sqlite.h) or PostgreSQL shared by several nodes (uvo/postgres/store_engine.h). Both keep
// documents by path and the order-preserving index entries of every declared composite index, commit a
// write set all-or-nothing and durably before acknowledging it, judge each write with the same write
// application (preconditions, the 1 MiB limit) and hand every committed change to the change listener in
// commit order.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "change.h"
#include "index_config.h"
#include "uvo/backend/database.h"
#include "uvo/backend/services.h"
#include "uvo/backend/status.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// Reads of one thread.
class StoreReader {
 public:
  virtual ~StoreReader() = default;
  // One document, or nullopt.
  virtual Result<std::optional<Document>> get(const std::string& path) = 0;
  // Starts/ends a read transaction so several reads see one snapshot.
  virtual void begin() = 0;
  virtual void end() = 0;
  // Calls `visit(key, path)` for index entries with lower <= key < upper in key order (or reverse) until
  // it returns false.
  virtual Status scan_index(const std::string& lower, const std::string& upper, bool reverse,
                            const std::function<bool(const std::string& key, const std::string& path)>& visit) = 0;
  // The first index entry with key > after and key < upper.
  virtual Result<std::optional<std::pair<std::string, std::string>>> next_index(const std::string& after,
                                                                                const std::string& upper) = 0;
  // Calls `visit(path)` for the documents of one collection in id order (or reverse) until false.
  virtual Status scan_collection(const std::string& collection, bool reverse,
                                 const std::function<bool(const std::string& path)>& visit) = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // The calling thread's reader.
  virtual StoreReader& reader() = 0;
  // Queues writes; `done` runs once they are durable (or failed).
  virtual void commit_async(std::vector<Write> writes, WriteCheck check,
                            std::function<void(Result<CommitResult>)> done) = 0;
  // Commits and waits.
  Result<CommitResult> commit(std::vector<Write> writes, WriteCheck check = nullptr);
  // The documents in `collection` as the write being checked sees them (earlier writes of its commit
  // included). Only valid inside a WriteCheck, on the thread running it.
  virtual Result<int64_t> count_in_write(const std::string& collection) = 0;
  // Receives every committed change batch once, in commit order, before the commit's `done` runs (keep it
  // short: it runs on the store's own thread).
  virtual void set_change_listener(std::function<void(ChangeBatch)> listener) = 0;
  // Called when changes were lost to the listener (a store that follows a shared change log found it
  // trimmed past its place): whoever derives state from the changes reads afresh.
  virtual void set_gap_listener(std::function<void()> listener) { (void)listener; }
  // The composite indexes the store keeps entries for.
  virtual const std::vector<CompositeIndex>& composites() const = 0;
};

// Opens the store the server runs on, given its settings and the declared composite indexes.
using StoreOpener =
    std::function<Result<std::unique_ptr<Store>>(const Config& config, std::vector<CompositeIndex> composites)>;

// Decodes a stored document row.
Result<Document> decode_document(const std::string& path, std::string_view data, int64_t ctime, int64_t utime);

}  // namespace uvo::backend
