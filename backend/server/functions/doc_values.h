#pragma once
// Reading fields of stored documents and building the writes the functions commit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/value.h"
#include "uvo/backend/write.h"

namespace uvo::functions {

using backend::Array;
using backend::Map;
using backend::Timestamp;
using backend::Value;
using backend::Write;

// The text of a string field, or "" when absent or not a string.
std::string text_field(const Map& fields, const std::string& name);
// An integer field (doubles truncated), or `fallback` when absent or not a number.
int64_t int_field(const Map& fields, const std::string& name, int64_t fallback = 0);
// A boolean field, or `fallback` when absent or not a boolean.
bool bool_field(const Map& fields, const std::string& name, bool fallback = false);
// A timestamp field, or nullopt when absent or not a timestamp.
std::optional<Timestamp> time_field(const Map& fields, const std::string& name);
// A map field (empty when absent or not a map).
Map map_field(const Map& fields, const std::string& name);
// An array field (empty when absent or not an array).
Array array_field(const Map& fields, const std::string& name);

// The timestamp of a microsecond time.
Timestamp timestamp_of_us(int64_t us);
// Microseconds of a timestamp.
int64_t us_of(const Timestamp& t);
// The UTC calendar day of a microsecond time as "yyyy-MM-dd".
std::string utc_day(int64_t us);

// A whole-document set; `server_time_fields` are set to the commit time.
Write set_document(std::string path, Map fields, std::vector<std::string> server_time_fields = {});
// An update of the named top-level fields of an existing document.
Write update_fields(std::string path, Map fields);
// A set that must create the document (fails if it exists).
Write create_document(std::string path, Map fields, std::vector<std::string> server_time_fields = {});

}  // namespace uvo::functions
