#pragma once
// Document values, field paths and documents as the database stores them.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace uvo::backend {

struct Value;
// An ordered list of values.
using Array = std::vector<Value>;
// A map from field name to value (ordered by name).
using Map = std::map<std::string, Value>;

// A point in time: seconds since the Unix epoch and nanoseconds within the second.
struct Timestamp {
  int64_t seconds = 0;
  int32_t nanos = 0;
  auto operator<=>(const Timestamp&) const = default;
};

struct Null {
  auto operator<=>(const Null&) const = default;
};

// One field value: null, boolean, integer, double, timestamp, string, array or map.
struct Value {
  std::variant<Null, bool, int64_t, double, Timestamp, std::string, Array, Map> v;

  Value() = default;
  Value(Null) {}
  Value(bool b) : v(b) {}
  Value(int i) : v(int64_t{i}) {}
  Value(int64_t i) : v(i) {}
  Value(double d) : v(d) {}
  Value(Timestamp t) : v(t) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(Array a) : v(std::move(a)) {}
  Value(Map m) : v(std::move(m)) {}

  bool is_null() const { return std::holds_alternative<Null>(v); }
  bool is_number() const { return v.index() == 2 || v.index() == 3; }
  bool is_array() const { return std::holds_alternative<Array>(v); }
  bool is_map() const { return std::holds_alternative<Map>(v); }
  const Array* array() const { return std::get_if<Array>(&v); }
  const Map* map() const { return std::get_if<Map>(&v); }
  Map* map() { return std::get_if<Map>(&v); }
};

// Total order of the hosted database across types: null < bool < number < timestamp < string < array
// < map; numbers compare by value whatever their kind (NaN first). Returns <0, 0 or >0.
int compare(const Value& a, const Value& b);
// Equality as queries see it (1 == 1.0; NaN equals NaN).
inline bool operator==(const Value& a, const Value& b) { return compare(a, b) == 0; }

// A field path: the segments of "a.b.c" (segments may hold any character).
using FieldPath = std::vector<std::string>;
// The special field path of the document id in queries.
inline const FieldPath& document_id_path() {
  static const FieldPath p{"__name__"};
  return p;
}

// A stored document: its full path, its fields and its create/update times (microsecond versions).
struct Document {
  std::string path;
  Map fields;
  int64_t create_time_us = 0;
  int64_t update_time_us = 0;
};

// The value at a field path, or nullptr when absent.
const Value* lookup(const Map& fields, const FieldPath& path);

}  // namespace uvo::backend
