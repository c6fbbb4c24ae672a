#pragma once
// The pure part of a commit: the fields a document has after one write, from the fields it had.
// No storage, no clock: the store reads the document before, calls this, and writes the result.
#include <cstdint>
#include <optional>
#include <vector>

#include "uvo/backend/status.h"
#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// Sets `value` at `path` (non-empty), creating or replacing intermediate maps on the way.
void set_path(Map& fields, const FieldPath& path, Value value);
// Removes the field at `path` (non-empty); nothing happens when it is not there.
void delete_path(Map& fields, const FieldPath& path);
// The paths of every leaf of `fields`: non-map values and empty maps, in key order.
std::vector<FieldPath> leaf_paths(const Map& fields);
// The nesting depth of a value (0 for a scalar, 1 for an array/map of scalars, ...).
int depth_of(const Value& value);
// The new value of a field under a transform: `current` is its value before (nullptr = absent),
// `now` the commit time. Integer increments saturate instead of overflowing.
Value apply_transform(const FieldTransform& transform, const Value* current, const Timestamp& now);
// The fields after a set or update `write` applied to `before` (nullptr = no document), transforms
// evaluated at `now`; invalid-argument for a transform without a field.
Result<Map> apply_write(const Write& write, const Map* before, const Timestamp& now);

// One write of a commit judged against the document it finds.
struct JudgedWrite {
  // The write's precondition (a stale transaction read: aborted; missing: not-found; existing:
  // already-exists). The store reports it only after the access check, so a caller who may not write a
  // document learns nothing about whether it exists.
  Status precondition;
  // What the access check sees before the write: the document, or nullptr (a create that meets a document
  // is checked as the create it asked for). Points into the `before` it was judged against.
  const Document* checked_before = nullptr;
  // The document after the write; nullopt for a delete and a verify.
  std::optional<Document> after;
};
// The timestamp of a commit time in microseconds since the epoch.
Timestamp timestamp_of_us(int64_t time_us);
// Judges `write` against `before` (nullopt: no document) at commit time `time_us`; invalid-argument when
// the document after it would be invalid (a transform without a field, nested too deeply, over 1 MiB).
Result<JudgedWrite> judge_write(const Write& write, const std::optional<Document>& before, int64_t time_us);

}  // namespace uvo::backend
