#pragma once
// The JSON form of values on the wire and on disk.
//  null, booleans, strings, arrays: as JSON. Integers: JSON integers; doubles: JSON numbers with a
//  fraction or exponent ({"$double":"NaN"|"Infinity"|"-Infinity"} for the non-finite ones).
//  Timestamps: {"$timestamp":{"seconds":S,"nanos":N}}. Maps: JSON objects; a map with exactly one key
//  that starts with '$' is wrapped as {"$map":{...}} so it cannot be taken for a tagged value.
#include <boost/json.hpp>

#include "uvo/backend/status.h"
#include "uvo/backend/value.h"

namespace uvo::backend {

// Largest nesting of maps and arrays inside a document.
inline constexpr int kMaxValueDepth = 20;
// Largest encoded document size in bytes.
inline constexpr size_t kMaxDocumentBytes = 1 << 20;

// Decodes one value; invalid-argument on unknown tags, bad timestamps, too-deep nesting or bad keys.
Result<Value> value_from_json(const boost::json::value& json, int depth = 0);
// Decodes an object into a map of fields (keys checked as field names).
Result<Map> map_from_json(const boost::json::value& json, int depth = 0);
// Encodes one value.
boost::json::value value_to_json(const Value& value);
// Encodes a map of fields.
boost::json::object map_to_json(const Map& map);
// Checks a field name: non-empty, at most 1500 bytes, not of the reserved form "__x__".
Status check_field_name(const std::string& name);
// The stored size of a document (field names and values, hosted-database style).
size_t document_size(const std::string& path, const Map& fields);

}  // namespace uvo::backend
