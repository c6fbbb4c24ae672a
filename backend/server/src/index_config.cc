#include "index_config.h"

#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "value_json.h"

namespace json = boost::json;

namespace uvo::backend {

std::string field_path_string(const FieldPath& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += '.';
    const std::string& s = path[i];
    bool plain = !s.empty() && !std::isdigit(static_cast<unsigned char>(s[0]));
    for (char c : s) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (plain) {
      out += s;
    } else {
      out += '`';
      for (char c : s) {
        if (c == '`' || c == '\\') out += '\\';
        out += c;
      }
      out += '`';
    }
  }
  return out;
}

Result<FieldPath> parse_field_path(const std::string& text) {
  FieldPath out;
  std::string seg;
  bool quoted = false, was_quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '\\' && i + 1 < text.size()) {
        seg += text[++i];
      } else if (c == '`') {
        quoted = false;
      } else {
        seg += c;
      }
    } else if (c == '`') {
      quoted = was_quoted = true;
    } else if (c == '.') {
      if (seg.empty()) return error(Code::kInvalidArgument, "Invalid field path \"" + text + "\".");
      out.push_back(seg);
      seg.clear();
      was_quoted = false;
    } else {
      seg += c;
    }
  }
  if (quoted || seg.empty()) return error(Code::kInvalidArgument, "Invalid field path \"" + text + "\".");
  (void)was_quoted;
  out.push_back(seg);
  return out;
}

std::string CompositeIndex::name() const {
  std::string out;
  for (auto& f : fields) {
    if (!out.empty()) out += '|';
    out += field_path_string(f.field);
    out += f.contains ? ":C" : (f.descending ? ":D" : ":A");
  }
  return out;
}

Result<std::vector<CompositeIndex>> parse_index_config(const std::string& text) {
  boost::system::error_code ec;
  json::value root = json::parse(text, ec);
  if (ec || !root.is_object()) return error(Code::kInvalidArgument, "The index file is not a JSON object.");
  std::vector<CompositeIndex> out;
  const json::value* indexes = root.as_object().if_contains("indexes");
  if (!indexes) return out;
  if (!indexes->is_array()) return error(Code::kInvalidArgument, "\"indexes\" must be an array.");
  for (auto& entry : indexes->as_array()) {
    const json::object* o = entry.if_object();
    const json::value* group = o ? o->if_contains("collectionGroup") : nullptr;
    const json::value* fields = o ? o->if_contains("fields") : nullptr;
    if (!group || !group->is_string() || !fields || !fields->is_array()) {
      return error(Code::kInvalidArgument, "Each index needs \"collectionGroup\" and \"fields\".");
    }
    if (const json::value* scope = o->if_contains("queryScope");
        scope && (!scope->is_string() || scope->as_string() != "COLLECTION")) {
      return error(Code::kInvalidArgument, "Only queryScope COLLECTION indexes are supported.");
    }
    CompositeIndex index;
    index.collection_group = std::string(group->as_string());
    int contains = 0;
    for (auto& f : fields->as_array()) {
      const json::object* fo = f.if_object();
      const json::value* path = fo ? fo->if_contains("fieldPath") : nullptr;
      if (!path || !path->is_string()) return error(Code::kInvalidArgument, "Each index field needs \"fieldPath\".");
      auto fp = parse_field_path(std::string(path->as_string()));
      if (!fp.ok()) return fp.status();
      IndexField field;
      field.field = fp.value();
      if (const json::value* order = fo->if_contains("order")) {
        if (*order == "DESCENDING")
          field.descending = true;
        else if (*order != "ASCENDING")
          return error(Code::kInvalidArgument, "Index order must be ASCENDING or DESCENDING.");
      } else if (const json::value* array = fo->if_contains("arrayConfig")) {
        if (*array != "CONTAINS") return error(Code::kInvalidArgument, "arrayConfig must be CONTAINS.");
        field.contains = true;
        ++contains;
      } else {
        return error(Code::kInvalidArgument, "Each index field needs \"order\" or \"arrayConfig\".");
      }
      index.fields.push_back(std::move(field));
    }
    if (index.fields.size() < 2) return error(Code::kInvalidArgument, "A composite index needs at least two fields.");
    if (contains > 1) return error(Code::kInvalidArgument, "An index may hold at most one CONTAINS field.");
    out.push_back(std::move(index));
  }
  return out;
}

Result<std::vector<CompositeIndex>> load_index_config(const std::string& file) {
  std::ifstream in(file);
  if (!in) return error(Code::kNotFound, "Cannot read the index file " + file + ".");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_index_config(ss.str());
}

}  // namespace uvo::backend
