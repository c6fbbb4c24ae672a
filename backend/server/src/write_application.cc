/*
 * Works out what one write does to a stored document. Field maps are edited by path through
 * set_path, delete_path and leaf_paths, and apply_transform computes server-side values;
 * apply_write combines these into the new fields. judge_write is called once per write of a
 * commit. It first records the version and existence preconditions against the document read
 * before, then chooses the document the access check sees. For sets and updates it builds the new
 * Document stamped with the commit time, and rejects a result that nests too deeply or grows too
 * large.
 */
#include "write_application.h"

#include <algorithm>
#include <limits>
#include <string>

#include "value_json.h"

namespace uvo::backend {
namespace {

// `at` is a shared stack of keys: each key is pushed, a non-empty map is descended into, and
// anything else (scalar, array, empty map) records a copy of the path before the key is popped. So
// {"a":{"b":1,"c":{}}} yields a.b and a.c.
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
    // operator[] has inserted any missing key. A non-map on the way is replaced by an empty map,
    // which discards it: setting a.b to 7 over {"a":"x"} gives {"a":{"b":7}}.
    if (!next.is_map()) next = Value(Map{});
    at = next.map();
  }
  (*at)[path.back()] = std::move(value);
}

void delete_path(Map& fields, const FieldPath& path) {
  Map* at = &fields;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    auto it = at->find(path[i]);
    // A missing or non-map intermediate means the field cannot exist, so nothing is created and
    // nothing is erased.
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

// Each array or map is one level above its deepest element, and scalars and empty containers count
// as 0 and 1. So {"a":[{"b":[]}]} is 4: the inner array 1, its map 2, the outer array 3, the outer
// map 4.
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
      // Incrementing an absent or non-numeric field stores the operand itself, so a missing
      // counter incremented by 2 becomes 2.
      if (!current || !current->is_number()) return t.value;
      const int64_t* a = std::get_if<int64_t>(&current->v);
      const int64_t* b = std::get_if<int64_t>(&t.value.v);
      if (a && b) {
        int64_t r;
        // An overflowing sum clamps toward the operand's sign: (max-1)+5 gives max, and
        // (min+1)+(-5) gives min.
        if (__builtin_add_overflow(*a, *b, &r)) {
          r = *b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        }
        return Value(r);
      }
      // If either side is not an int64 the sum is a double: 1 + 0.5 gives 1.5.
      double x = a ? static_cast<double>(*a) : std::get<double>(current->v);
      double y = b ? static_cast<double>(*b) : std::get<double>(t.value.v);
      return Value(x + y);
    }
    case TransformKind::kArrayUnion: {
      Array out;
      if (current && current->is_array()) out = *current->array();
      // `out` grows as elements are appended, so repeats inside the operand are added once: [1,2]
      // with [2,3,3] gives [1,2,3]. A non-array field starts from an empty array.
      for (auto& e : *t.value.array()) {
        bool found = false;
        for (auto& x : out) found = found || x == e;
        if (!found) out.push_back(e);
      }
      return Value(std::move(out));
    }
    case TransformKind::kArrayRemove: {
      Array out;
      // Drops every copy of each operand element, so [2,1,2] minus [2] is [1]; an absent or
      // non-array field becomes an empty array.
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
    // A merge set without a mask uses the leaves of its own fields, so merging {"m":{"x":5}}
    // touches only m.x and keeps m.y.
    if (w.kind == Write::Kind::kSet && mask.empty()) mask = leaf_paths(w.fields);
    for (auto& path : mask) {
      if (path.empty()) continue;
      // A masked path missing from the write's fields deletes that field. An update with an empty
      // mask changes no field and only runs transforms.
      if (const Value* v = lookup(w.fields, path))
        set_path(fields, path, *v);
      else
        delete_path(fields, path);
    }
  }
  // Transforms run after the mask, in order, each looking up the field as already changed.
  for (auto& tr : w.transforms) {
    if (tr.field.empty()) return error(Code::kInvalidArgument, "A transform needs a field.");
    Value v = apply_transform(tr, lookup(fields, tr.field), now);
    set_path(fields, tr.field, std::move(v));
  }
  return fields;
}

// Floor division keeps nanoseconds in [0, 999999000]: 1500000 gives 1 s and 500000000 ns, while -1
// gives -1 s and 999999000 ns.
Timestamp timestamp_of_us(int64_t t) {
  return Timestamp{t >= 0 ? t / 1000000 : (t - 999999) / 1000000,
                   static_cast<int32_t>(((t % 1000000) + 1000000) % 1000000 * 1000)};
}

Result<JudgedWrite> judge_write(const Write& w, const std::optional<Document>& before, int64_t t) {
  JudgedWrite judged;
  // A transaction's version comes first: a document deleted or created since it was read is a conflict the
  // client retries, not a missing or existing document.
  const bool stale =
      w.update_time_us && !(*w.update_time_us == 0 ? !before : (before && before->update_time_us == *w.update_time_us));
  // An expected update time of 0 demands no document, and any other value demands a document with
  // exactly that time.
  if (stale) {
    judged.precondition = error(Code::kAborted, "Transaction conflict: " + w.path + " changed since it was read.");
  } else if (w.must_exist && *w.must_exist && !before) {
    judged.precondition = error(Code::kNotFound, "No document to update: " + w.path);
  } else if (w.must_exist && !*w.must_exist && before) {
    judged.precondition = error(Code::kAlreadyExists, "Document already exists: " + w.path);
  }
  // An update needs a document even without must_exist, but this check runs only when no earlier
  // precondition failed. Preconditions are stored in the result, not returned.
  if (judged.precondition.ok() && w.kind == Write::Kind::kUpdate && !before) {
    judged.precondition = error(Code::kNotFound, "No document to update: " + w.path);
  }
  if (w.kind == Write::Kind::kVerify) return judged;
  // A create is checked as if no document existed, even when one does. The pointer refers into
  // `before`, which must outlive the result.
  judged.checked_before = (w.must_exist && !*w.must_exist) ? nullptr : (before ? &*before : nullptr);
  if (w.kind == Write::Kind::kDelete) return judged;

  Document doc;
  doc.path = w.path;
  doc.create_time_us = before ? before->create_time_us : t;
  doc.update_time_us = t;
  // Because fields are built from checked_before, a create meeting an existing document starts
  // from empty fields.
  auto fields = apply_write(w, judged.checked_before ? &judged.checked_before->fields : nullptr, timestamp_of_us(t));
  if (!fields.ok()) return fields.status();
  doc.fields = std::move(fields.value());
  for (auto& [k, v] : doc.fields) {
    // The +1 counts the document's field map: a field holding {"b":[1]} has depth 2 and counts as
    // 3.
    if (depth_of(v) + 1 > kMaxValueDepth) {
      return error(Code::kInvalidArgument, "Document " + w.path + " is nested too deeply (at most 20 levels).");
    }
  }
  if (document_size(w.path, doc.fields) > kMaxDocumentBytes) {
    return error(Code::kInvalidArgument, "Document " + w.path + " is larger than 1 MiB (1,048,576 bytes).");
  }
  judged.after = std::move(doc);
  return judged;
}

}  // namespace uvo::backend
