#include "write_application.h"

#include <algorithm>
#include <limits>

namespace uvo::backend {
namespace {

void collect_leaves(const Map& fields, FieldPath& at, std::vector<FieldPath>& out) {
  for (auto& [k, v] : fields) {
    at.push_back(k);
    const Map* m = v.map();
    if (m && !m->empty())
      collect_leaves(*m, at, out);
    else
      out.push_back(at);
    at.pop_back();
  }
}

}  // namespace

void set_path(Map& fields, const FieldPath& path, Value value) {
  Map* at = &fields;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    Value& next = (*at)[path[i]];
    if (!next.is_map()) next = Value(Map{});
    at = next.map();
  }
  (*at)[path.back()] = std::move(value);
}

void delete_path(Map& fields, const FieldPath& path) {
  Map* at = &fields;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    auto it = at->find(path[i]);
    if (it == at->end() || !it->second.is_map()) return;
    at = it->second.map();
  }
  at->erase(path.back());
}

std::vector<FieldPath> leaf_paths(const Map& fields) {
  std::vector<FieldPath> out;
  FieldPath at;
  collect_leaves(fields, at, out);
  return out;
}

int depth_of(const Value& v) {
  int d = 0;
  if (const Array* a = v.array()) {
    for (auto& e : *a) d = std::max(d, depth_of(e));
    return d + 1;
  }
  if (const Map* m = v.map()) {
    for (auto& [k, e] : *m) d = std::max(d, depth_of(e));
    return d + 1;
  }
  return 0;
}

Value apply_transform(const FieldTransform& t, const Value* current, const Timestamp& now) {
  switch (t.kind) {
    case TransformKind::kServerTimestamp: return Value(now);
    case TransformKind::kIncrement: {
      if (!current || !current->is_number()) return t.value;
      const int64_t* a = std::get_if<int64_t>(&current->v);
      const int64_t* b = std::get_if<int64_t>(&t.value.v);
      if (a && b) {
        int64_t r;
        if (__builtin_add_overflow(*a, *b, &r)) {
          r = *b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        }
        return Value(r);
      }
      double x = a ? static_cast<double>(*a) : std::get<double>(current->v);
      double y = b ? static_cast<double>(*b) : std::get<double>(t.value.v);
      return Value(x + y);
    }
    case TransformKind::kArrayUnion: {
      Array out;
      if (current && current->is_array()) out = *current->array();
      for (auto& e : *t.value.array()) {
        bool found = false;
        for (auto& x : out) found = found || x == e;
        if (!found) out.push_back(e);
      }
      return Value(std::move(out));
    }
    case TransformKind::kArrayRemove: {
      Array out;
      if (current && current->is_array()) {
        for (auto& x : *current->array()) {
          bool drop = false;
          for (auto& e : *t.value.array()) drop = drop || x == e;
          if (!drop) out.push_back(x);
        }
      }
      return Value(std::move(out));
    }
  }
  return Value();
}

Result<Map> apply_write(const Write& w, const Map* before, const Timestamp& now) {
  Map fields;
  if (w.kind == Write::Kind::kSet && !w.merge) {
    fields = w.fields;
  } else {
    fields = before ? *before : Map{};
    std::vector<FieldPath> mask = w.mask;
    if (w.kind == Write::Kind::kSet && mask.empty()) mask = leaf_paths(w.fields);
    for (auto& path : mask) {
      if (path.empty()) continue;
      if (const Value* v = lookup(w.fields, path))
        set_path(fields, path, *v);
      else
        delete_path(fields, path);
    }
  }
  for (auto& tr : w.transforms) {
    if (tr.field.empty()) return error(Code::kInvalidArgument, "A transform needs a field.");
    Value v = apply_transform(tr, lookup(fields, tr.field), now);
    set_path(fields, tr.field, std::move(v));
  }
  return fields;
}

}  // namespace uvo::backend
