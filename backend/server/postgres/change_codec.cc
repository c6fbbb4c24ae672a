/*
 * Converts change-log entries and stored document fields to and from JSON text. encode_changes
 * writes each Change as an object holding its path and its before and after documents, and
 * decode_changes reads that text back. Field maps go through map_to_json and map_from_json in both
 * directions. Any text that cannot be read back becomes an internal error.
 */
#include "uvo/postgres/change_codec.h"

#include <boost/json.hpp>

#include "paths.h"
#include "value_json.h"

namespace json = boost::json;

namespace uvo::postgres {
namespace {

using backend::Code;
using backend::Document;

// A missing document is written as JSON null. A present one keeps its fields under "f" and its
// microsecond create and update times under "c" and "u".
json::value document_json(const std::optional<Document>& doc) {
  if (!doc) return nullptr;
  return json::object{{"f", backend::map_to_json(doc->fields)}, {"c", doc->create_time_us}, {"u", doc->update_time_us}};
}

backend::Status damaged() { return backend::error(Code::kInternal, "A stored change log entry is damaged."); }

// The path comes from the enclosing change, since no document stores its own. An absent key and a
// null both give an empty optional. The times must be JSON integers, so a string such as "x" is
// refused as damaged.
backend::Result<std::optional<Document>> document_from(const std::string& path, const json::value* v) {
  if (!v || v->is_null()) return std::optional<Document>();
  const json::object* o = v->if_object();
  if (!o) return damaged();
  const json::value* f = o->if_contains("f");
  const json::value* c = o->if_contains("c");
  const json::value* u = o->if_contains("u");
  if (!f || !c || !u || !c->is_int64() || !u->is_int64()) return damaged();
  auto fields = backend::map_from_json(*f);
  if (!fields.ok()) return damaged();
  return std::optional<Document>(Document{path, std::move(fields.value()), c->as_int64(), u->as_int64()});
}

// Depth is capped at 128, so deeply nested stored text fails with an error code instead of being
// parsed further.
json::value parse(std::string_view stored, boost::system::error_code& ec) {
  json::parse_options opts;
  opts.max_depth = 128;
  return json::parse(stored, ec, {}, opts);
}

}  // namespace

// Produces, for example, [{"p":"users/u1","b":null,"a":{"f":{...},"c":1,"u":2}}]. The collection
// is left out because decoding derives it from the path.
std::string encode_changes(const std::vector<Change>& changes) {
  json::array out;
  out.reserve(changes.size());
  for (const auto& c : changes) {
    out.push_back(json::object{{"p", c.path}, {"b", document_json(c.before)}, {"a", document_json(c.after)}});
  }
  return json::serialize(out);
}

backend::Result<std::vector<Change>> decode_changes(std::string_view stored) {
  boost::system::error_code ec;
  json::value v = parse(stored, ec);
  if (ec || !v.is_array()) return damaged();
  std::vector<Change> out;
  for (const auto& item : v.as_array()) {
    const json::object* o = item.if_object();
    const json::value* p = o ? o->if_contains("p") : nullptr;
    if (!p || !p->is_string()) return damaged();
    Change c;
    c.path = std::string(p->as_string());
    // The collection is rebuilt from the path, so it cannot disagree with it.
    c.collection = backend::parent_collection(c.path);
    auto before = document_from(c.path, o->if_contains("b"));
    auto after = document_from(c.path, o->if_contains("a"));
    // One damaged document fails the whole list instead of dropping that entry.
    if (!before.ok() || !after.ok()) return damaged();
    c.before = std::move(before.value());
    c.after = std::move(after.value());
    out.push_back(std::move(c));
  }
  return out;
}

std::string encode_fields(const backend::Map& fields) { return json::serialize(backend::map_to_json(fields)); }

backend::Result<backend::Map> decode_fields(const std::string& path, std::string_view stored) {
  boost::system::error_code ec;
  json::value v = parse(stored, ec);
  if (ec) return backend::error(Code::kInternal, "Stored document " + path + " is damaged.");
  auto fields = backend::map_from_json(v);
  if (!fields.ok()) return backend::error(Code::kInternal, "Stored document " + path + " is damaged.");
  return fields;
}

}  // namespace uvo::postgres
