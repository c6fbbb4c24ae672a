#pragma once
// The pure part of a commit: the fields a document has after one write, from the fields it had.
// No storage, no clock: the store reads the document before, calls this, and writes the result.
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

}  // namespace uvo::backend
