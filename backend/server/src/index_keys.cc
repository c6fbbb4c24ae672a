/*
 * Builds every index key of one stored document. index_keys first gathers the field overrides of
 * the document's collection group. It then walks each top-level field, descending through maps,
 * and emits an 'S' key per field path and a 'C' key per array element, unless the nearest override
 * turns them off. Next, each composite of the group yields 'X' keys, multiplied across its
 * CONTAINS fields. The result is sorted and deduplicated. The prefix helpers share head and
 * append_field, so a query's range and a document's key for the same field begin with the same
 * bytes.
 */
#include "index_keys.h"

#include <algorithm>

#include "key_encoding.h"
#include "paths.h"

namespace uvo::backend {
namespace {

// Each segment is preceded by \x01 and the path is closed by \0. So {"a"} never prefixes
// {"a","b"}: after the shared segment, one has \0 where the other has \x01.
void append_field(const FieldPath& field, std::string& out) {
  for (auto& seg : field) {
    out.push_back('\x01');
    encode_key_string(seg, out);
  }
  out.push_back('\0');
}

std::string head(char kind, const std::string& collection) {
  std::string out(1, kind);
  encode_key_string(collection, out);
  return out;
}

// The field overrides of one collection group, and the one deciding for a field path.
struct Overrides {
  std::vector<const CompositeIndex*> of_group;
  // Only an exact path match counts here; the caller passes down the enclosing map's decision, so
  // a deeper override replaces it for its own subtree alone.
  const FieldOverride* decide(const FieldPath& at, const FieldOverride* inherited) const {
    for (const CompositeIndex* d : of_group) {
      if (d->fields[0].field == at) return &*d->field_override;
    }
    return inherited;
  }
};

void walk(const std::string& collection, const std::string& path, FieldPath& at, const Value& value,
          const Overrides& overrides, const FieldOverride* inherited, std::vector<std::string>& out) {
  // A group without overrides skips the scan; a null kept means every entry stays.
  const FieldOverride* kept = overrides.of_group.empty() ? nullptr : overrides.decide(at, inherited);
  if (!kept || kept->ordered) {
    // Prefix, then value, then document path: equal values in different documents still give
    // distinct keys, ordered by path.
    std::string key = single_field_prefix(collection, at);
    encode_key_value(value, key);
    encode_key_string(path, key);
    out.push_back(std::move(key));
  }
  // Array elements are not walked into, so fields of map elements get no keys. Repeated elements
  // give identical keys, which the final unique removes.
  if (const Array* array = value.array()) {
    if (kept && !kept->contains) return;
    std::string prefix = contains_prefix(collection, at);
    for (auto& element : *array) {
      std::string k = prefix;
      encode_key_value(element, k);
      encode_key_string(path, k);
      out.push_back(std::move(k));
    }
  } else if (const Map* map = value.map()) {
    for (auto& [name, child] : *map) {
      at.push_back(name);
      // kept becomes the inherited decision for children that have no override of their own.
      walk(collection, path, at, child, overrides, kept, out);
      at.pop_back();
    }
  }
}

}  // namespace

std::string single_field_prefix(const std::string& collection, const FieldPath& field) {
  std::string out = head('S', collection);
  append_field(field, out);
  return out;
}

std::string contains_prefix(const std::string& collection, const FieldPath& field) {
  std::string out = head('C', collection);
  append_field(field, out);
  return out;
}

std::string composite_prefix(const std::string& collection, const CompositeIndex& index) {
  std::string out = head('X', collection);
  encode_key_string(index.name(), out);
  return out;
}

std::vector<std::string> index_keys(const std::string& path, const Map& fields,
                                    const std::vector<CompositeIndex>& composites) {
  std::vector<std::string> out;
  std::string collection = parent_collection(path);
  std::string group = last_segment(collection);
  Overrides overrides;
  for (auto& d : composites) {
    if (d.field_override && d.collection_group == group) overrides.of_group.push_back(&d);
  }
  FieldPath at;
  for (auto& [name, value] : fields) {
    at.push_back(name);
    walk(collection, path, at, value, overrides, nullptr, out);
    at.pop_back();
  }
  for (auto& index : composites) {
    if (index.field_override || index.collection_group != group) continue;
    // Each ordered field appends its value to every partial key. A CONTAINS field multiplies them:
    // for example, 2 partial keys and 3 elements give 6. A missing field, or a CONTAINS field that
    // is not a non-empty array, yields no key for this index.
    std::vector<std::string> partial{composite_prefix(collection, index)};
    bool present = true;
    for (auto& f : index.fields) {
      const Value* v = lookup(fields, f.field);
      if (!v) {
        present = false;
        break;
      }
      if (f.contains) {
        const Array* array = v->array();
        if (!array || array->empty()) {
          present = false;
          break;
        }
        std::vector<std::string> next;
        for (auto& p : partial) {
          for (auto& element : *array) {
            std::string k = p;
            encode_key_value(element, k);
            next.push_back(std::move(k));
          }
        }
        partial = std::move(next);
      } else {
        for (auto& p : partial) encode_key_value(*v, p);
      }
    }
    if (!present) continue;
    for (auto& p : partial) {
      encode_key_string(path, p);
      out.push_back(std::move(p));
    }
  }
  // Sorting and unique drop the duplicates that repeated array elements produce.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace uvo::backend
