#pragma once
// Index declarations (backend/indexes.json, the hosted database's index file format): composite indexes and
// field overrides, which switch the single-field index entries of one field (and the fields under it) off:
//   {"indexes":[{"collectionGroup":"slots","queryScope":"COLLECTION",
//                "fields":[{"fieldPath":"date","order":"ASCENDING"}, {"fieldPath":"tags","arrayConfig":"CONTAINS"}]}],
//    "fieldOverrides":[{"collectionGroup":"uvoCoinBalances","fieldPath":"coinHistory","indexes":[]}]}
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/status.h"
#include "uvo/backend/value.h"

namespace uvo::backend {

struct IndexField {
  FieldPath field;
  bool descending = false;
  bool contains = false;  // arrayConfig CONTAINS: one entry per array element
};

// The single-field entries a field override keeps for its field and the fields nested under it (a more
// deeply nested override decides for its own subtree). An empty "indexes" list keeps neither.
struct FieldOverride {
  bool ordered = false;   // an ASCENDING or DESCENDING entry: the single-field keys ('S')
  bool contains = false;  // an arrayConfig CONTAINS entry: the array-contains keys ('C')
};

struct CompositeIndex {
  std::string collection_group;  // the last segment of the collection path
  std::vector<IndexField> fields;
  // Set when this declaration is a field override, not a composite index: `fields` then holds just the
  // field it is about, and it has no composite entries.
  std::optional<FieldOverride> field_override;
  // A stable name built from the fields ("status:A|isArchived:A|submittedAt:D"), part of every key.
  std::string name() const;
};

// The field override of `collection_group` that decides for `field`: the one on the field itself or on its
// nearest enclosing map field; nullptr when none does (every single-field entry is kept).
const FieldOverride* field_override_for(const std::vector<CompositeIndex>& declarations,
                                        const std::string& collection_group, const FieldPath& field);

// Parses the JSON text of an index file: its composite indexes, then its field overrides.
Result<std::vector<CompositeIndex>> parse_index_config(const std::string& json_text);
// Reads and parses an index file.
Result<std::vector<CompositeIndex>> load_index_config(const std::string& file);
// "a.b" with backquoted segments for names that are not plain identifiers.
std::string field_path_string(const FieldPath& path);
// Parses a dotted field path ("preferences.theme", "`a.b`.c"); invalid-argument when malformed.
Result<FieldPath> parse_field_path(const std::string& text);

}  // namespace uvo::backend
