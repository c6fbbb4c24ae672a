#pragma once
// The keys of the index table. Every key is: kind byte, the collection path, the index's own part,
// the indexed value(s) in order-preserving form, then the document path. One query = one range scan.
//   'S' single-field (every field path, ascending; descending is the same range read backwards)
//   'C' array-contains (one key per distinct element of every array field)
//   (a field override without indexes leaves a field and the fields under it without 'S' and 'C' keys)
//   'X' composite indexes declared in indexes.json (one key per CONTAINS element)
#include <string>
#include <vector>

#include "index_config.h"
#include "uvo/backend/value.h"

namespace uvo::backend {

// The common prefix of the single-field index of `field` in `collection`.
std::string single_field_prefix(const std::string& collection, const FieldPath& field);
// The common prefix of the array-contains index of `field` in `collection`.
std::string contains_prefix(const std::string& collection, const FieldPath& field);
// The common prefix of a composite index in `collection`.
std::string composite_prefix(const std::string& collection, const CompositeIndex& index);
// Every index key of one document (sorted, without duplicates), leaving out the single-field and
// array-contains keys the field overrides among `composites` switch off.
std::vector<std::string> index_keys(const std::string& path, const Map& fields,
                                    const std::vector<CompositeIndex>& composites);

}  // namespace uvo::backend
