/*
 * Turns client JSON into typed Request, Query and Write values, refusing anything malformed with
 * an invalid-argument status that names the first problem found. parse_json applies size and
 * nesting limits to the raw text, and decode_request dispatches on the operation name. It
 * delegates query bodies to decode_query and each commit entry to decode_write. Values and field
 * names are checked through the value_json codec, and paths through the path helpers.
 * document_to_json is the reverse direction, shaping a stored document for answers.
 */
#include "wire.h"

#include "index_config.h"
#include "paths.h"
#include "value_json.h"
#include "write_application.h"

namespace json = boost::json;

namespace uvo::backend {
namespace {

Status bad(const std::string& message) { return error(Code::kInvalidArgument, message); }

// A string is parsed as a dotted field path, with "__name__" meaning the document id. An array is
// taken segment by segment with no parsing, and must have 1 to 64 segments.
Result<FieldPath> decode_field(const json::value* v) {
  if (!v) return bad("Missing field path.");
  if (v->is_string()) {
    std::string text(v->get_string());
    if (text == "__name__") return document_id_path();
    return parse_field_path(text);
  }
  if (v->is_array()) {
    FieldPath out;
    for (auto& seg : v->get_array()) {
      if (!seg.is_string()) return bad("Field path segments must be strings.");
      out.emplace_back(seg.get_string());
    }
    if (out.empty()) return bad("Field path must not be empty.");
    if (out.size() > 64) return bad("Field path too long.");
    return out;
  }
  return bad("A field path must be a string or an array of strings.");
}

// Used for paths that writes target: refuses the document-id path and checks every segment as a
// field name, so "a.__x__" fails. Query fields go through decode_field alone.
Result<FieldPath> checked_field(const json::value* v) {
  auto f = decode_field(v);
  if (!f.ok()) return f;
  if (f.value() == document_id_path()) return bad("The document id cannot be written as a field.");
  for (auto& seg : f.value()) {
    if (auto s = check_field_name(seg); !s.ok()) return s;
  }
  return f;
}

// A value of the wrong type reads as missing, so callers report it with their "needs" message.
std::optional<std::string> get_string(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v || !v->is_string()) return std::nullopt;
  return std::string(v->get_string());
}

// True when one path is a prefix of the other, equal paths included: ["x"] and ["x","y"] overlap,
// ["x","a"] and ["x","b"] do not.
bool overlaps(const FieldPath& a, const FieldPath& b) {
  size_t n = std::min(a.size(), b.size());
  return std::equal(a.begin(), a.begin() + static_cast<long>(n), b.begin());
}

}  // namespace

Result<json::value> parse_json(std::string_view text) {
  // 11u << 20 is 11534336 bytes.
  if (text.size() > (11u << 20)) return bad("Request too large.");
  json::parse_options opts;
  opts.max_depth = 48;
  boost::system::error_code ec;
  // The error_code overload reports failures through ec instead of throwing.
  json::value v = json::parse(text, ec, {}, opts);
  if (ec) return bad("Malformed JSON: " + ec.message() + ".");
  return v;
}

Result<Query> decode_query(const json::value& j) {
  const json::object* o = j.if_object();
  if (!o) return bad("A query must be an object.");
  Query q;
  auto collection = get_string(*o, "collection");
  if (!collection) return bad("A query needs \"collection\".");
  q.collection = *collection;
  // The collection path is checked before any filters are read, so a bad path is reported first.
  if (auto s = check_collection_path(q.collection); !s.ok()) return s;
  if (const json::value* where = o->if_contains("where")) {
    if (!where->is_array()) return bad("\"where\" must be an array.");
    if (where->get_array().size() > 100) return bad("Too many filters.");
    for (auto& fj : where->get_array()) {
      const json::object* fo = fj.if_object();
      if (!fo) return bad("A filter must be an object.");
      Filter f;
      auto field = decode_field(fo->if_contains("field"));
      if (!field.ok()) return field.status();
      f.field = field.value();
      auto op = get_string(*fo, "op");
      if (!op) return bad("A filter needs \"op\".");
      auto parsed = parse_filter_op(*op);
      if (!parsed) return bad("Unknown filter operator \"" + *op + "\".");
      f.op = *parsed;
      const json::value* value = fo->if_contains("value");
      if (!value) return bad("A filter needs \"value\".");
      // Filter values start at depth 0, unlike write values, which start at their path's length.
      auto v = value_from_json(*value);
      if (!v.ok()) return v.status();
      f.value = std::move(v.value());
      q.filters.push_back(std::move(f));
    }
  }
  if (const json::value* order = o->if_contains("orderBy")) {
    if (!order->is_array()) return bad("\"orderBy\" must be an array.");
    if (order->get_array().size() > 32) return bad("Too many orderings.");
    for (auto& oj : order->get_array()) {
      const json::object* oo = oj.if_object();
      if (!oo) return bad("An ordering must be an object.");
      OrderBy ob;
      auto field = decode_field(oo->if_contains("field"));
      if (!field.ok()) return field.status();
      ob.field = field.value();
      // With no direction the ordering keeps its default; any string other than "asc" or "desc" is
      // refused.
      if (auto dir = get_string(*oo, "direction")) {
        if (*dir == "desc")
          ob.descending = true;
        else if (*dir != "asc")
          return bad("An ordering's direction must be \"asc\" or \"desc\".");
      }
      q.order_by.push_back(std::move(ob));
    }
  }
  // An explicit null limit means no limit.
  if (const json::value* limit = o->if_contains("limit"); limit && !limit->is_null()) {
    if (!limit->is_int64() || limit->get_int64() < 0) return bad("\"limit\" must be a non-negative integer.");
    q.limit = limit->get_int64();
  }
  return q;
}

Result<Write> decode_write(const json::value& j) {
  const json::object* o = j.if_object();
  if (!o) return bad("A write must be an object.");
  Write w;
  auto op = get_string(*o, "op");
  auto path = get_string(*o, "path");
  if (!op || !path) return bad("A write needs \"op\" and \"path\".");
  w.path = *path;
  if (auto s = check_document_path(w.path); !s.ok()) return s;
  // The op name is matched exactly, so case matters.
  if (*op == "set")
    w.kind = Write::Kind::kSet;
  else if (*op == "update")
    w.kind = Write::Kind::kUpdate;
  else if (*op == "delete")
    w.kind = Write::Kind::kDelete;
  else if (*op == "verify")
    w.kind = Write::Kind::kVerify;
  else
    return bad("Unknown write \"" + *op + "\".");

  if (w.kind == Write::Kind::kSet) {
    const json::value* data = o->if_contains("data");
    if (!data) return bad("A set needs \"data\".");
    // map_from_json refuses non-object data with "Expected an object of fields."
    auto fields = map_from_json(*data, 0);
    if (!fields.ok()) return fields.status();
    w.fields = std::move(fields.value());
    if (const json::value* merge = o->if_contains("merge")) {
      if (!merge->is_bool()) return bad("\"merge\" must be a boolean.");
      w.merge = merge->get_bool();
    }
    if (const json::value* fields_list = o->if_contains("mergeFields")) {
      if (!fields_list->is_array()) return bad("\"mergeFields\" must be an array.");
      // "mergeFields" implies merge even when "merge" is false or absent, and its paths become the
      // mask.
      w.merge = true;
      for (auto& f : fields_list->get_array()) {
        auto fp = checked_field(&f);
        if (!fp.ok()) return fp.status();
        w.mask.push_back(fp.value());
      }
    }
  } else if (w.kind == Write::Kind::kUpdate) {
    const json::value* data = o->if_contains("fields");
    if (!data || !data->is_object()) return bad("An update needs \"fields\": an object of field paths.");
    w.merge = true;
    // Each key is a field path string, so "a.b" sets the nested field b inside a.
    for (auto& [k, v] : data->get_object()) {
      json::value key(k);
      auto fp = checked_field(&key);
      if (!fp.ok()) return fp.status();
      // Decoding starts at the path's length so levels written in the key count toward
      // kMaxValueDepth: a value under "a.b.c" starts at depth 3.
      auto value = value_from_json(v, static_cast<int>(fp->size()));
      if (!value.ok()) return value.status();
      // Any overlap refuses the write, whatever the key order: {"x":1,"x.y":2} fails on "x.y".
      for (auto& m : w.mask) {
        if (overlaps(m, fp.value())) return bad("Field path \"" + std::string(k) + "\" is given twice.");
      }
      w.mask.push_back(fp.value());
      set_path(w.fields, fp.value(), std::move(value.value()));
    }
    // The precondition block below runs later and can override this with an explicit "exists".
    w.must_exist = true;
  }
  if (w.kind == Write::Kind::kSet || w.kind == Write::Kind::kUpdate) {
    if (const json::value* deletes = o->if_contains("deletes")) {
      if (!deletes->is_array()) return bad("\"deletes\" must be an array of field paths.");
      // A set with merge or mergeFields may delete fields; a plain set may not.
      if (w.kind == Write::Kind::kSet && !w.merge) return bad("deleteField() needs an update or a set with merge.");
      for (auto& d : deletes->get_array()) {
        auto fp = checked_field(&d);
        if (!fp.ok()) return fp.status();
        w.mask.push_back(fp.value());
      }
      // With mergeFields the mask is already those paths plus the deletes; with merge alone it
      // becomes the data's leaves followed by the deleted paths.
      if (w.kind == Write::Kind::kSet && !o->if_contains("mergeFields")) {
        // merge: true with deletes: the leaves of data plus the deleted paths.
        std::vector<FieldPath> leaves = leaf_paths(w.fields);
        w.mask.insert(w.mask.begin(), leaves.begin(), leaves.end());
      }
    }
    if (const json::value* transforms = o->if_contains("transforms")) {
      if (!transforms->is_array()) return bad("\"transforms\" must be an array.");
      for (auto& t : transforms->get_array()) {
        const json::object* to = t.if_object();
        if (!to) return bad("A transform must be an object.");
        FieldTransform ft;
        auto fp = checked_field(to->if_contains("field"));
        if (!fp.ok()) return fp.status();
        ft.field = fp.value();
        auto kind = get_string(*to, "kind");
        if (!kind) return bad("A transform needs \"kind\".");
        if (*kind == "serverTimestamp")
          ft.kind = TransformKind::kServerTimestamp;
        else if (*kind == "increment")
          ft.kind = TransformKind::kIncrement;
        else if (*kind == "arrayUnion")
          ft.kind = TransformKind::kArrayUnion;
        else if (*kind == "arrayRemove")
          ft.kind = TransformKind::kArrayRemove;
        else
          return bad("Unknown transform \"" + *kind + "\".");
        // serverTimestamp takes no value, and any value given for it is ignored.
        if (ft.kind != TransformKind::kServerTimestamp) {
          const json::value* value = to->if_contains("value");
          if (!value) return bad("A transform needs \"value\".");
          // As with update fields, depth starts at the field path's length.
          auto v = value_from_json(*value, static_cast<int>(ft.field.size()));
          if (!v.ok()) return v.status();
          ft.value = std::move(v.value());
          // increment needs a number, and both array transforms need an array.
          if (ft.kind == TransformKind::kIncrement && !ft.value.is_number()) return bad("increment() needs a number.");
          if (ft.kind != TransformKind::kIncrement && !ft.value.is_array())
            return bad("arrayUnion()/arrayRemove() need an array.");
        }
        w.transforms.push_back(std::move(ft));
      }
    }
  }
  // Applies to every kind of write, verify and delete included.
  if (const json::value* pre = o->if_contains("precondition")) {
    const json::object* po = pre->if_object();
    if (!po) return bad("\"precondition\" must be an object.");
    if (const json::value* exists = po->if_contains("exists")) {
      if (!exists->is_bool()) return bad("precondition.exists must be a boolean.");
      w.must_exist = exists->get_bool();
    }
    if (const json::value* t = po->if_contains("updateTime")) {
      if (!t->is_int64() || t->get_int64() < 0) return bad("precondition.updateTime must be a non-negative integer.");
      // The value is stored in w.update_time_us without conversion.
      w.update_time_us = t->get_int64();
    }
  }
  return w;
}

Result<Request> decode_request(const json::value& j, std::string_view op_override) {
  const json::object* o = j.if_object();
  if (!o) return bad("A request must be a JSON object.");
  Request r;
  // An override from the URL wins over the body's "op"; a missing op becomes "" and ends as
  // "Unknown operation".
  std::string op = op_override.empty() ? get_string(*o, "op").value_or("") : std::string(op_override);
  if (const json::value* id = o->if_contains("id")) {
    if (!id->is_int64()) return bad("\"id\" must be an integer.");
    r.id = id->get_int64();
  }
  if (const json::value* target = o->if_contains("target")) {
    if (!target->is_int64()) return bad("\"target\" must be an integer.");
    r.target = target->get_int64();
  }
  if (op == "get") {
    r.kind = Request::Kind::kGet;
    auto path = get_string(*o, "path");
    if (!path) return bad("\"get\" needs \"path\".");
    r.path = *path;
    if (auto s = check_document_path(r.path); !s.ok()) return s;
  } else if (op == "query" || op == "count") {
    r.kind = op == "query" ? Request::Kind::kQuery : Request::Kind::kCount;
    const json::value* q = o->if_contains("query");
    if (!q) return bad("\"" + op + "\" needs \"query\".");
    auto query = decode_query(*q);
    if (!query.ok()) return query.status();
    r.query = std::move(query.value());
  } else if (op == "commit") {
    r.kind = Request::Kind::kCommit;
    const json::value* writes = o->if_contains("writes");
    if (!writes || !writes->is_array()) return bad("\"commit\" needs \"writes\": an array.");
    // Writes are decoded in order, and the first bad write fails the whole request.
    if (writes->get_array().size() > kMaxWritesPerCommit) return bad("At most 500 writes per commit.");
    for (auto& wj : writes->get_array()) {
      auto w = decode_write(wj);
      if (!w.ok()) return w.status();
      r.writes.push_back(std::move(w.value()));
    }
  } else if (op == "listen") {
    r.kind = Request::Kind::kListen;
    // Checks only that a target was given, so a target of 0 is accepted.
    if (!r.target) return bad("\"listen\" needs an integer \"target\".");
    // When both "path" and "query" are present, the path wins; a non-string "path" falls through
    // to "query".
    if (auto path = get_string(*o, "path")) {
      r.path = *path;
      if (auto s = check_document_path(r.path); !s.ok()) return s;
    } else if (const json::value* q = o->if_contains("query")) {
      auto query = decode_query(*q);
      if (!query.ok()) return query.status();
      r.query = std::move(query.value());
    } else {
      return bad("\"listen\" needs \"path\" or \"query\".");
    }
  } else if (op == "unlisten") {
    r.kind = Request::Kind::kUnlisten;
    if (!r.target) return bad("\"unlisten\" needs an integer \"target\".");
  } else if (op == "auth") {
    r.kind = Request::Kind::kAuth;
    const json::value* token = o->if_contains("token");
    if (token && !token->is_null() && !token->is_string()) return bad("\"token\" must be a string or null.");
    // A null or absent token leaves token empty.
    if (token && token->is_string()) r.token = std::string(token->get_string());
  } else if (op == "ping") {
    r.kind = Request::Kind::kPing;
  } else {
    return bad("Unknown operation \"" + op + "\".");
  }
  return r;
}

Result<Request> decode_request_text(std::string_view text, std::string_view op_override) {
  auto j = parse_json(text);
  if (!j.ok()) return j.status();
  return decode_request(j.value(), op_override);
}

// Times go out as the stored integer values, and fields in the tagged value form.
json::object document_to_json(const Document& doc) {
  return json::object{{"path", doc.path},
                      {"fields", map_to_json(doc.fields)},
                      {"createTime", doc.create_time_us},
                      {"updateTime", doc.update_time_us}};
}

}  // namespace uvo::backend
