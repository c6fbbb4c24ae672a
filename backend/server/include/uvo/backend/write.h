#pragma once
// Writes: set (whole or merged), update by field path, delete, with field transforms and preconditions.
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/value.h"

namespace uvo::backend {

// Field transforms applied by the server at commit time.
enum class TransformKind { kServerTimestamp, kIncrement, kArrayUnion, kArrayRemove };

// One transform of one field (value: the increment, or the elements to add/remove).
struct FieldTransform {
  FieldPath field;
  TransformKind kind = TransformKind::kServerTimestamp;
  Value value;
};

// One write of one document.
struct Write {
  // kVerify writes nothing: it only checks the preconditions (a transaction's unwritten reads).
  enum class Kind { kSet, kUpdate, kDelete, kVerify };
  Kind kind = Kind::kSet;
  std::string path;  // full document path
  Map fields;        // set/update data (field paths already expanded into nested maps)
  // kSet with merge: only these fields are replaced (absent from `fields` = deleted).
  // kUpdate: these fields are replaced or deleted; the document must exist.
  // kSet without merge: ignored (the whole document is replaced).
  bool merge = false;
  std::vector<FieldPath> mask;
  std::vector<FieldTransform> transforms;
  // Preconditions: exists true/false, or the exact update time the document must still have
  // (0 = must not exist). Optimistic transactions use update_time.
  std::optional<bool> must_exist;
  std::optional<int64_t> update_time_us;
};

}  // namespace uvo::backend
