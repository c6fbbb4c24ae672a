#pragma once
// Composite index declarations (backend/indexes.json, the hosted database's index file format):
//   {"indexes":[{"collectionGroup":"slots","queryScope":"COLLECTION",
//                "fields":[{"fieldPath":"date","order":"ASCENDING"}, {"fieldPath":"tags","arrayConfig":"CONTAINS"}]}]}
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

struct CompositeIndex {
  std::string collection_group;  // the last segment of the collection path
  std::vector<IndexField> fields;
  // A stable name built from the fields ("status:A|isArchived:A|submittedAt:D"), part of every key.
  std::string name() const;
};

// Parses the JSON text of an index file.
Result<std::vector<CompositeIndex>> parse_index_config(const std::string& json_text);
// Reads and parses an index file.
Result<std::vector<CompositeIndex>> load_index_config(const std::string& file);
// "a.b" with backquoted segments for names that are not plain identifiers.
std::string field_path_string(const FieldPath& path);
// Parses a dotted field path ("preferences.theme", "`a.b`.c"); invalid-argument when malformed.
Result<FieldPath> parse_field_path(const std::string& text);

}  // namespace uvo::backend
