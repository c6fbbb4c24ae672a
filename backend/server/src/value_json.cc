/*
 * Converts between Values and their tagged JSON form, checks field names and estimates stored
 * document size. value_from_json and map_from_json call each other and pass a depth counter: each
 * object or array level adds one, and anything past kMaxValueDepth is rejected. A one-key object
 * whose key starts with '$' is read as a tag. value_to_json mirrors this by tagging non-finite
 * doubles, timestamps and one-key '$' maps, so a decoded value encodes back to a form that decodes
 * to the same value. document_size sums a fixed per-document cost and per-field byte costs.
 */
#include "value_json.h"

#include <cmath>
#include <limits>

namespace json = boost::json;

namespace uvo::backend {

// The reserved form needs at least four bytes: "__x__" and "____" are refused, but "__" and "___"
// pass.
Status check_field_name(const std::string& name) {
  if (name.empty()) return error(Code::kInvalidArgument, "Field names must not be empty.");
  if (name.size() > 1500) return error(Code::kInvalidArgument, "Field names must be at most 1500 bytes.");
  if (name.size() >= 4 && name.compare(0, 2, "__") == 0 && name.compare(name.size() - 2, 2, "__") == 0) {
    return error(Code::kInvalidArgument, "Field name \"" + name + "\" is reserved.");
  }
  return Status::Ok();
}

// The map itself sits at the caller's depth; its entries are decoded at depth + 1.
Result<Map> map_from_json(const json::value& j, int depth) {
  if (!j.is_object()) return error(Code::kInvalidArgument, "Expected an object of fields.");
  if (depth > kMaxValueDepth) return error(Code::kInvalidArgument, "Value nested too deeply (at most 20 levels).");
  Map out;
  for (auto& [k, v] : j.as_object()) {
    std::string key(k);
    // Every key is checked before its value is decoded, so a bad name fails even when its value is
    // valid.
    if (auto s = check_field_name(key); !s.ok()) return s;
    auto value = value_from_json(v, depth + 1);
    if (!value.ok()) return value.status();
    out.emplace(std::move(key), std::move(value.value()));
  }
  return out;
}

Result<Value> value_from_json(const json::value& j, int depth) {
  if (depth > kMaxValueDepth) return error(Code::kInvalidArgument, "Value nested too deeply (at most 20 levels).");
  switch (j.kind()) {
    case json::kind::null: return Value(Null{});
    case json::kind::bool_: return Value(j.get_bool());
    case json::kind::int64: return Value(j.get_int64());
    case json::kind::uint64: {
      uint64_t u = j.get_uint64();
      // Values above INT64_MAX become doubles; 9223372036854775808 is stored as the double 2^63.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Value(static_cast<double>(u));
      return Value(static_cast<int64_t>(u));
    }
    case json::kind::double_: return Value(j.get_double());
    case json::kind::string: return Value(std::string(j.get_string()));
    case json::kind::array: {
      Array out;
      out.reserve(j.get_array().size());
      for (auto& e : j.get_array()) {
        auto v = value_from_json(e, depth + 1);
        if (!v.ok()) return v.status();
        // Only direct nesting is refused: an array may hold a map that itself holds an array.
        if (v->is_array()) return error(Code::kInvalidArgument, "Arrays may not directly contain arrays.");
        out.push_back(std::move(v.value()));
      }
      return Value(std::move(out));
    }
    case json::kind::object: {
      const json::object& o = j.get_object();
      // Only single-key objects can be tags; {"$a":1,"b":2} is an ordinary map.
      if (o.size() == 1 && !o.begin()->key().empty() && o.begin()->key()[0] == '$') {
        std::string_view tag = o.begin()->key();
        const json::value& body = o.begin()->value();
        if (tag == "$map") {
          // The wrapper is decoded at the same depth, so {"$map":{...}} costs no extra level.
          auto m = map_from_json(body, depth);
          if (!m.ok()) return m.status();
          return Value(std::move(m.value()));
        }
        if (tag == "$timestamp") {
          const json::object* t = body.if_object();
          const json::value* s = t ? t->if_contains("seconds") : nullptr;
          const json::value* n = t ? t->if_contains("nanos") : nullptr;
          if (!s || !s->is_int64() || (n && !n->is_int64())) {
            return error(Code::kInvalidArgument, "A timestamp needs integer seconds and nanos.");
          }
          // A missing "nanos" means 0, but "seconds" is required.
          int64_t nanos = n ? n->get_int64() : 0;
          int64_t secs = s->get_int64();
          // The hosted database's range: 0001-01-01 to 9999-12-31.
          if (nanos < 0 || nanos > 999999999 || secs < -62135596800LL || secs > 253402300799LL) {
            return error(Code::kInvalidArgument, "Timestamp out of range.");
          }
          // The range check above makes the narrowing cast to int32_t lossless.
          return Value(Timestamp{secs, static_cast<int32_t>(nanos)});
        }
        if (tag == "$double") {
          if (body.is_string()) {
            std::string_view s = body.get_string();
            if (s == "NaN") return Value(std::numeric_limits<double>::quiet_NaN());
            if (s == "Infinity") return Value(std::numeric_limits<double>::infinity());
            if (s == "-Infinity") return Value(-std::numeric_limits<double>::infinity());
          }
          // A plain JSON number is also accepted, and an integer body becomes a double; any other
          // string falls through to the error.
          if (body.is_number()) return Value(body.to_number<double>());
          return error(Code::kInvalidArgument, "Bad $double value.");
        }
        // A real one-key map whose key starts with '$' must therefore arrive wrapped in "$map".
        return error(Code::kInvalidArgument, "Unknown value type \"" + std::string(tag) + "\".");
      }
      auto m = map_from_json(j, depth);
      if (!m.ok()) return m.status();
      return Value(std::move(m.value()));
    }
  }
  return error(Code::kInvalidArgument, "Bad value.");
}

json::object map_to_json(const Map& map) {
  json::object o;
  o.reserve(map.size());
  for (auto& [k, v] : map) o.emplace(k, value_to_json(v));
  return o;
}

json::value value_to_json(const Value& value) {
  switch (value.v.index()) {
    case 0: return nullptr;
    case 1: return std::get<bool>(value.v);
    case 2: return std::get<int64_t>(value.v);
    case 3: {
      double d = std::get<double>(value.v);
      if (std::isnan(d)) return json::object{{"$double", "NaN"}};
      if (std::isinf(d)) return json::object{{"$double", d > 0 ? "Infinity" : "-Infinity"}};
      // Finite doubles are plain JSON numbers; only NaN and the infinities need the tag.
      return d;
    }
    case 4: {
      auto t = std::get<Timestamp>(value.v);
      return json::object{{"$timestamp", json::object{{"seconds", t.seconds}, {"nanos", t.nanos}}}};
    }
    case 5: return json::string(std::get<std::string>(value.v));
    case 6: {
      json::array a;
      for (auto& e : std::get<Array>(value.v)) a.push_back(value_to_json(e));
      return a;
    }
    default: {
      const Map& m = std::get<Map>(value.v);
      json::object o = map_to_json(m);
      // Wraps just the one-key '$' case the decoder would read as a tag: {"$odd":1} becomes
      // {"$map":{"$odd":1}}; maps with two or more keys stay bare.
      if (m.size() == 1 && !m.begin()->first.empty() && m.begin()->first[0] == '$') {
        return json::object{{"$map", std::move(o)}};
      }
      return o;
    }
  }
}

namespace {
// Per-value cost: null and bool 1, numbers and timestamps 8, strings their bytes plus 1, and
// containers the sum of their parts, with map keys counted as bytes plus 1.
size_t value_size(const Value& v) {
  switch (v.v.index()) {
    case 0:
    case 1: return 1;
    case 2:
    case 3:
    case 4: return 8;
    case 5: return std::get<std::string>(v.v).size() + 1;
    case 6: {
      size_t n = 0;
      for (auto& e : std::get<Array>(v.v)) n += value_size(e);
      return n;
    }
    default: {
      size_t n = 0;
      for (auto& [k, e] : std::get<Map>(v.v)) n += k.size() + 1 + value_size(e);
      return n;
    }
  }
}
}  // namespace

size_t document_size(const std::string& path, const Map& fields) {
  // Path bytes plus 1, plus a fixed 32. For path "a/b" with field {"n": 5}: 3+1+32 + 1+1+8 = 46.
  size_t n = path.size() + 1 + 32;
  for (auto& [k, v] : fields) n += k.size() + 1 + value_size(v);
  return n;
}

}  // namespace uvo::backend
