/*
 * Reads an index declaration file in JSON and turns it into a list of CompositeIndex entries.
 * Entries under "indexes" become composite indexes of at least two fields with at most one
 * CONTAINS field; entries under "fieldOverrides" become single-field entries whose field_override
 * records whether ordered and/or contains indexes are kept. Field paths are parsed from dotted
 * text with backtick quoting and printed back the same way, which name() uses to build a key per
 * declaration. field_override_for then finds the override that applies to a field by the longest
 * matching path prefix.
 */
#include "index_config.h"

#include <algorithm>
#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "value_json.h"

namespace json = boost::json;

namespace uvo::backend {
namespace {

std::string collection_group_field(const CompositeIndex& d) {
  // Used in error messages: group users with field a.b gives users.a.b.
  return d.collection_group + "." + field_path_string(d.fields.at(0).field);
}

// One entry of "fieldOverrides": {"collectionGroup", "fieldPath", "indexes": [{"order"|"arrayConfig",
// "queryScope"}...], "ttl"}.
Result<CompositeIndex> parse_field_override(const json::value& entry) {
  const json::object* o = entry.if_object();
  const json::value* group = o ? o->if_contains("collectionGroup") : nullptr;
  const json::value* path = o ? o->if_contains("fieldPath") : nullptr;
  const json::value* indexes = o ? o->if_contains("indexes") : nullptr;
  if (!group || !group->is_string() || !path || !path->is_string() || !indexes || !indexes->is_array()) {
    return error(Code::kInvalidArgument,
                 "Each field override needs \"collectionGroup\", \"fieldPath\" and \"indexes\".");
  }
  // ttl is accepted only when absent or false.
  if (const json::value* ttl = o->if_contains("ttl"); ttl && !(ttl->is_bool() && !ttl->as_bool())) {
    return error(Code::kInvalidArgument, "Time-to-live field overrides are not supported.");
  }
  auto field = parse_field_path(std::string(path->as_string()));
  if (!field.ok()) return field.status();
  FieldOverride kept;
  // Every index entry just sets a flag, so two ASCENDING entries give the same result as one, and
  // ASCENDING plus DESCENDING sets ordered once.
  for (auto& index : indexes->as_array()) {
    const json::object* io = index.if_object();
    if (!io) return error(Code::kInvalidArgument, "Each field override index must be an object.");
    if (const json::value* scope = io->if_contains("queryScope");
        scope && (!scope->is_string() || scope->as_string() != "COLLECTION")) {
      return error(Code::kInvalidArgument, "Only queryScope COLLECTION indexes are supported.");
    }
    if (const json::value* order = io->if_contains("order")) {
      if (*order != "ASCENDING" && *order != "DESCENDING")
        return error(Code::kInvalidArgument, "Index order must be ASCENDING or DESCENDING.");
      kept.ordered = true;
    } else if (const json::value* array = io->if_contains("arrayConfig")) {
      if (*array != "CONTAINS") return error(Code::kInvalidArgument, "arrayConfig must be CONTAINS.");
      kept.contains = true;
    } else {
      return error(Code::kInvalidArgument, "Each index field needs \"order\" or \"arrayConfig\".");
    }
  }
  CompositeIndex out;
  out.collection_group = std::string(group->as_string());
  // The descending and contains flags stay false; for an override the meaning is carried by
  // field_override.
  out.fields.push_back(IndexField{std::move(field.value()), false, false});
  out.field_override = kept;
  return out;
}

}  // namespace

std::string field_path_string(const FieldPath& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += '.';
    const std::string& s = path[i];
    // A segment is written bare only when it is non-empty, does not start with a digit and holds
    // only letters, digits and underscores.
    bool plain = !s.empty() && !std::isdigit(static_cast<unsigned char>(s[0]));
    for (char c : s) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (plain) {
      out += s;
    } else {
      // Others are wrapped in backticks with backtick and backslash escaped: segments a, 1b and
      // x`y give a.`1b`.`x\`y`.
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
      // Inside quotes a backslash takes the next character literally; a backslash as the last
      // character is kept and the open quote then fails the path.
      if (c == '\\' && i + 1 < text.size()) {
        seg += text[++i];
      } else if (c == '`') {
        quoted = false;
      } else {
        seg += c;
      }
    } else if (c == '`') {
      // A backtick can open mid-segment, so a`b.c`d parses to the single segment ab.cd.
      quoted = was_quoted = true;
    } else if (c == '.') {
      // An empty segment fails, e.g. a..b, .a, or a quoted empty segment like ``.a.
      if (seg.empty()) return error(Code::kInvalidArgument, "Invalid field path \"" + text + "\".");
      out.push_back(seg);
      seg.clear();
      was_quoted = false;
    } else {
      seg += c;
    }
  }
  // Empty text, a trailing dot or an unclosed quote is invalid.
  if (quoted || seg.empty()) return error(Code::kInvalidArgument, "Invalid field path \"" + text + "\".");
  (void)was_quoted;
  out.push_back(seg);
  return out;
}

std::string CompositeIndex::name() const {
  // Override names tag both flags, e.g. a.b:A:- for ordered only; composite names join fields with
  // |, e.g. a:A|b:D|tags:C.
  if (field_override) {
    return field_path_string(fields.at(0).field) + (field_override->ordered ? ":A" : ":-") +
           (field_override->contains ? ":C" : ":-");
  }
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
  // An empty array to iterate when the file has no "indexes" key.
  static const json::array kNone;
  const json::value* indexes = root.as_object().if_contains("indexes");
  if (indexes && !indexes->is_array()) return error(Code::kInvalidArgument, "\"indexes\" must be an array.");
  for (auto& entry : indexes ? indexes->as_array() : kNone) {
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
    // Checked after all fields parse, so a field error is reported before a count error.
    if (index.fields.size() < 2) return error(Code::kInvalidArgument, "A composite index needs at least two fields.");
    if (contains > 1) return error(Code::kInvalidArgument, "An index may hold at most one CONTAINS field.");
    out.push_back(std::move(index));
  }
  const json::value* overrides = root.as_object().if_contains("fieldOverrides");
  if (!overrides) return out;
  if (!overrides->is_array()) return error(Code::kInvalidArgument, "\"fieldOverrides\" must be an array.");
  for (auto& entry : overrides->as_array()) {
    auto parsed = parse_field_override(entry);
    if (!parsed.ok()) return parsed.status();
    // Only earlier overrides are compared, since composite entries have no field_override; the
    // same path under two groups is allowed.
    for (const auto& earlier : out) {
      if (earlier.field_override && earlier.collection_group == parsed->collection_group &&
          earlier.fields[0].field == parsed->fields[0].field) {
        return error(Code::kInvalidArgument, "The field " + collection_group_field(*parsed) +
                                                 " has more than one entry in \"fieldOverrides\".");
      }
    }
    out.push_back(std::move(parsed.value()));
  }
  return out;
}

const FieldOverride* field_override_for(const std::vector<CompositeIndex>& declarations,
                                        const std::string& collection_group, const FieldPath& field) {
  // The deepest override whose path is a prefix of field wins: with overrides on a and a.b, field
  // a.b.c gets a.b and field a.c gets a.
  const FieldOverride* best = nullptr;
  size_t best_depth = 0;
  for (const auto& d : declarations) {
    if (!d.field_override || d.collection_group != collection_group) continue;
    const FieldPath& at = d.fields[0].field;
    // An override deeper than the field cannot be its prefix, and one no deeper than the current
    // best cannot beat it, so at equal depth the first entry stays.
    if (at.size() > field.size() || at.size() <= best_depth) continue;
    if (!std::equal(at.begin(), at.end(), field.begin())) continue;
    best = &*d.field_override;
    best_depth = at.size();
  }
  return best;
}

Result<std::vector<CompositeIndex>> load_index_config(const std::string& file) {
  std::ifstream in(file);
  // An unreadable or missing file is reported as not found; its contents are then parsed as a
  // whole.
  if (!in) return error(Code::kNotFound, "Cannot read the index file " + file + ".");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_index_config(ss.str());
}

}  // namespace uvo::backend
