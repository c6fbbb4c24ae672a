/*
 * Plans and runs queries on one collection over an ordered key store. normalize validates a Query
 * and rewrites its orderings so that they always end with the document id. run and count both call
 * normalize, then execute. execute splits the filters and chooses one of four plans: a collection
 * scan, one single-field index, a merge of several single-field indexes, or a composite index
 * range. Each candidate path goes through visit, which reloads the document and rechecks it with
 * matches. Results are then de-duplicated, sorted with compare_docs and cut to the limit.
 */
#include "query_engine.h"

#include <algorithm>
#include <set>

#include "index_keys.h"
#include "key_encoding.h"
#include "paths.h"
#include "uvo/backend/text_escapes.h"
#include "value_json.h"

namespace uvo::backend {
namespace {

// not-in counts as an inequality, so normalize makes it share the single inequality field.
bool is_inequality(FilterOp op) {
  return op == FilterOp::kNe || op == FilterOp::kLt || op == FilterOp::kLe || op == FilterOp::kGt ||
         op == FilterOp::kGe || op == FilterOp::kNotIn;
}

bool is_nan(const Value& v) {
  const double* d = std::get_if<double>(&v.v);
  // NaN is the only double that is unequal to itself.
  return d && *d != *d;
}

bool same_type_class(const Value& a, const Value& b) {
  // An int and a double count as the same class. Otherwise the variant alternative must match, so
  // a string field is never less than 5.
  return (a.is_number() && b.is_number()) || a.v.index() == b.v.index();
}

bool contains(const Array& array, const Value& v) {
  return std::any_of(array.begin(), array.end(), [&](const Value& e) { return e == v; });
}

// A null `field` means the document lacks the field; a missing field fails every operator. != and
// not-in also reject an explicit null value. Example: field 3 with in [1,3] gives true.
bool filter_holds(const Filter& f, const Value* field) {
  switch (f.op) {
    case FilterOp::kEq: return field && *field == f.value;
    case FilterOp::kNe: return field && !field->is_null() && !(*field == f.value);
    case FilterOp::kLt:
    case FilterOp::kLe:
    case FilterOp::kGt:
    case FilterOp::kGe: {
      if (!field || !same_type_class(*field, f.value) || is_nan(*field) || is_nan(f.value)) return false;
      int c = compare(*field, f.value);
      if (f.op == FilterOp::kLt) return c < 0;
      if (f.op == FilterOp::kLe) return c <= 0;
      if (f.op == FilterOp::kGt) return c > 0;
      return c >= 0;
    }
    // The unchecked array() dereference relies on normalize, which requires in, not-in and
    // array-contains-any to carry a non-empty array.
    case FilterOp::kIn: return field && contains(*f.value.array(), *field);
    case FilterOp::kNotIn: return field && !field->is_null() && !contains(*f.value.array(), *field);
    case FilterOp::kArrayContains: return field && field->is_array() && contains(*field->array(), f.value);
    case FilterOp::kArrayContainsAny: {
      if (!field || !field->is_array()) return false;
      for (auto& v : *f.value.array()) {
        if (contains(*field->array(), v)) return true;
      }
      return false;
    }
  }
  return false;
}

bool is_name(const FieldPath& f) { return f == document_id_path(); }

// These bytes are compared as strings when index keys are scanned and bounded.
std::string encoded(const Value& v) {
  std::string out;
  encode_key_value(v, out);
  return out;
}

// One contiguous key range, scanned forwards or backwards.
struct Range {
  // lower is inclusive and upper is exclusive.
  std::string lower, upper;
};

// Narrows [lower, upper) under `prefix` by the inequality filters on the range field.
bool range_for(const std::string& prefix, const std::vector<const Filter*>& inequalities, Range& r) {
  // Starts from every key under `prefix`; prefix_successor(prefix) is the first key past them all.
  r.lower = prefix;
  r.upper = prefix_successor(prefix);
  for (const Filter* f : inequalities) {
    if (f->op == FilterOp::kNe || f->op == FilterOp::kNotIn) continue;  // checked per document
    // A NaN bound can match no document, so returning false lets the caller skip the scan.
    if (is_nan(f->value)) return false;
    std::string at = prefix + encoded(f->value);
    // The type bounds keep a range inside the keys of the bound's own type, so > 5 stops before
    // any string key.
    std::string type_lo = prefix + std::string(1, static_cast<char>(type_begin(f->value)));
    std::string type_hi = prefix + std::string(1, static_cast<char>(type_end(f->value)));
    std::string lo, hi;
    switch (f->op) {
      case FilterOp::kGt:
        // Starting after every key that begins with `at` skips the bound value itself, whatever
        // document path follows it.
        lo = prefix_successor(at);
        hi = type_hi;
        break;
      case FilterOp::kGe:
        lo = at;
        hi = type_hi;
        break;
      case FilterOp::kLt:
        lo = type_lo;
        hi = at;
        break;
      // This is <=. Ending just past the keys that begin with `at` includes documents equal to the
      // bound.
      default:
        lo = type_lo;
        hi = prefix_successor(at);
        break;
    }
    // Several inequalities intersect. For example, > 3 and < 7 take lo from the first and hi from
    // the second.
    r.lower = std::max(r.lower, lo);
    r.upper = std::min(r.upper, hi);
  }
  return r.lower < r.upper;
}

// The missing-index error: a link to the console page for `wanted` (an index file entry) and the entry itself.
Status index_needed(const std::string& console_url, const char* link_kind, const std::string& wanted) {
  // The index entry is percent-encoded for the link and also quoted raw for the index file.
  return error(Code::kFailedPrecondition, "The query requires an index. Visit " + console_url + "?" + link_kind + "=" +
                                              percent_encode(wanted) +
                                              " to create it, or declare it in backend/indexes.json: " + wanted);
}

// The field override entry that would give `field` the single-field index a query needs.
std::string wanted_override(const std::string& group, const FieldPath& field, bool contains) {
  return "{\"collectionGroup\":\"" + group + "\",\"fieldPath\":\"" + field_path_string(field) +
         (contains ? "\",\"indexes\":[{\"arrayConfig\":\"CONTAINS\",\"queryScope\":\"COLLECTION\"}]}"
                   : "\",\"indexes\":[{\"order\":\"ASCENDING\",\"queryScope\":\"COLLECTION\"}]}");
}

}  // namespace

Result<Query> QueryEngine::normalize(const Query& query) {
  // The collection path is checked before any filter is examined.
  if (auto s = check_collection_path(query.collection); !s.ok()) return s;
  Query q = query;
  const FieldPath* inequality = nullptr;
  int disjunctive = 0, array_ops = 0, not_in = 0, not_equal = 0;
  for (auto& f : q.filters) {
    if (f.field.empty()) return error(Code::kInvalidArgument, "A filter needs a field.");
    if (is_name(f.field)) return error(Code::kInvalidArgument, "Filters on the document id are not supported.");
    for (auto& seg : f.field) {
      if (auto s = check_field_name(seg); !s.ok()) return s;
    }
    if (f.op == FilterOp::kIn || f.op == FilterOp::kNotIn || f.op == FilterOp::kArrayContainsAny) {
      const Array* a = f.value.array();
      // not-in allows at most 10 values; in and array-contains-any allow at most 30.
      size_t max = f.op == FilterOp::kNotIn ? 10 : 30;
      if (!a || a->empty() || a->size() > max) {
        return error(Code::kInvalidArgument, std::string("Invalid query: '") + filter_op_name(f.op) +
                                                 "' needs a non-empty array of at most " + std::to_string(max) +
                                                 " values.");
      }
    }
    if (f.op == FilterOp::kIn || f.op == FilterOp::kArrayContainsAny) ++disjunctive;
    if (f.op == FilterOp::kArrayContains || f.op == FilterOp::kArrayContainsAny) ++array_ops;
    if (f.op == FilterOp::kNotIn) ++not_in;
    if (f.op == FilterOp::kNe) ++not_equal;
    if (is_inequality(f.op)) {
      if (inequality && *inequality != f.field) {
        return error(Code::kInvalidArgument, "Invalid query: inequality filters on several fields ('" +
                                                 field_path_string(*inequality) + "' and '" +
                                                 field_path_string(f.field) + "') are not supported.");
      }
      // Several inequalities on the same field are allowed, e.g. a > 3 with a < 7.
      inequality = &f.field;
    }
  }
  if (disjunctive > 1)
    return error(Code::kInvalidArgument, "Invalid query: use at most one 'in' or 'array-contains-any' filter.");
  if (array_ops > 1)
    return error(Code::kInvalidArgument,
                 "Invalid query: use at most one 'array-contains' or 'array-contains-any' filter.");
  // not-in must be the only one of these operators, so at most one filter can bring a list of
  // excluded values.
  if (not_in > 1 || (not_in && (not_equal || disjunctive))) {
    return error(Code::kInvalidArgument,
                 "Invalid query: 'not-in' cannot be combined with 'not-in', '!=', 'in' or 'array-contains-any'.");
  }
  for (auto& o : q.order_by) {
    if (o.field.empty()) return error(Code::kInvalidArgument, "An ordering needs a field.");
    // Ordering by the document id skips the field-name check.
    if (!is_name(o.field)) {
      for (auto& seg : o.field) {
        if (auto s = check_field_name(seg); !s.ok()) return s;
      }
    }
  }
  // An inequality forces its field to come first in the ordering. If no ordering was given, an
  // ascending one on that field is added.
  if (inequality) {
    if (q.order_by.empty()) {
      q.order_by.push_back(OrderBy{*inequality, false});
    } else if (q.order_by.front().field != *inequality) {
      return error(Code::kInvalidArgument, "Invalid query. You have a where filter with an inequality on field '" +
                                               field_path_string(*inequality) + "' and so you must also use '" +
                                               field_path_string(*inequality) +
                                               "' as your first orderBy(), but your first orderBy() is on field '" +
                                               field_path_string(q.order_by.front().field) + "' instead.");
    }
  }
  // A limit of 0 passes here; execute then returns nothing.
  if (q.limit && *q.limit < 0) return error(Code::kInvalidArgument, "Invalid query: limit must not be negative.");
  // Drop repeated orderings and everything after the document id.
  std::vector<OrderBy> order;
  // For example, [a asc, a desc, id, b] becomes [a asc, id]. The repeated a is dropped, and b is
  // dropped because it follows the id.
  for (auto& o : q.order_by) {
    bool seen = std::any_of(order.begin(), order.end(), [&](const OrderBy& x) { return x.field == o.field; });
    if (!seen) order.push_back(o);
    if (is_name(o.field)) break;
  }
  if (order.empty() || !is_name(order.back().field)) {
    // The id takes the direction of the last ordering: [a desc] becomes [a desc, id desc], and no
    // ordering becomes [id asc]. execute relies on order_by ending with the id.
    order.push_back(OrderBy{document_id_path(), !order.empty() && order.back().descending});
  }
  q.order_by = std::move(order);
  return q;
}

bool QueryEngine::matches(const Query& q, const Document& doc) {
  // Only direct children of the collection match; documents in its subcollections never do.
  if (parent_collection(doc.path) != q.collection) return false;
  for (auto& f : q.filters) {
    if (!filter_holds(f, lookup(doc.fields, f.field))) return false;
  }
  for (auto& o : q.order_by) {
    // Ordering by a field excludes documents that lack it.
    if (!is_name(o.field) && !lookup(doc.fields, o.field)) return false;
  }
  return true;
}

int QueryEngine::compare_docs(const Query& q, const Document& a, const Document& b) {
  for (auto& o : q.order_by) {
    int c;
    if (is_name(o.field)) {
      c = a.path.compare(b.path);
      c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
      const Value* x = lookup(a.fields, o.field);
      const Value* y = lookup(b.fields, o.field);
      // A missing value sorts before a present one: only x missing gives -1.
      if (!x || !y)
        c = (x ? 1 : 0) - (y ? 1 : 0);
      else
        c = compare(*x, *y);
    }
    if (c) return o.descending ? -c : c;
  }
  return 0;
}

// run keeps the documents; count discards them and returns only the tally.
Result<std::vector<Document>> QueryEngine::run(const Query& query, const Readable& readable) {
  auto q = normalize(query);
  if (!q.ok()) return q.status();
  std::vector<Document> out;
  int64_t counted = 0;
  if (auto s = execute(q.value(), readable, true, out, counted); !s.ok()) return s;
  return out;
}

Result<int64_t> QueryEngine::count(const Query& query, const Readable& readable) {
  auto q = normalize(query);
  if (!q.ok()) return q.status();
  std::vector<Document> out;
  int64_t counted = 0;
  if (auto s = execute(q.value(), readable, false, out, counted); !s.ok()) return s;
  return counted;
}

Status QueryEngine::execute(const Query& q, const Readable& readable, bool keep_docs, std::vector<Document>& out,
                            int64_t& counted) {
  // -1 means no limit.
  const int64_t limit = q.limit.value_or(-1);
  if (limit == 0) return Status::Ok();
  StoreReader& reader = store_.reader();

  // Split the filters.
  std::vector<const Filter*> equalities, inequalities;
  const Filter* disjunct = nullptr;
  const Filter* array_filter = nullptr;
  for (auto& f : q.filters) {
    if (f.op == FilterOp::kEq)
      equalities.push_back(&f);
    else if (f.op == FilterOp::kIn)
      disjunct = &f;
    else if (f.op == FilterOp::kArrayContains || f.op == FilterOp::kArrayContainsAny)
      array_filter = &f;
    else
      inequalities.push_back(&f);
  }
  // Valid because normalize guarantees that order_by ends with the document id.
  std::vector<OrderBy> order(q.order_by.begin(), q.order_by.end() - 1);  // without the document id
  const bool name_desc = q.order_by.back().descending;

  // Equality-like fields with their values per disjunct.
  struct Eq {
    FieldPath field;
    bool contains;
    std::vector<Value> values;  // one per disjunct (or a single value)
  };
  std::vector<Eq> eqs;
  for (auto* f : equalities) eqs.push_back(Eq{f->field, false, {f->value}});
  if (disjunct) eqs.push_back(Eq{disjunct->field, false, *disjunct->value.array()});
  if (array_filter) {
    eqs.push_back(Eq{array_filter->field, true,
                     array_filter->op == FilterOp::kArrayContains ? std::vector<Value>{array_filter->value}
                                                                  : *array_filter->value.array()});
  }
  // Only the in or array-contains-any entry can hold several values, and normalize allows one such
  // filter at most. For example, a == 1 with b in [2,3] gives 2 combos, (1,2) and (1,3).
  size_t combos = 1;
  for (auto& e : eqs) combos = std::max(combos, e.values.size());
  auto value_of = [&](const Eq& e, size_t combo) -> const Value& {
    return e.values.size() == 1 ? e.values[0] : e.values[combo];
  };

  // A plan that reads single-field entries needs them kept by the field overrides.
  const std::string group = last_segment(q.collection);
  // True only when an override exists for the field and turns off the kind of entry needed. A
  // field with no override keeps its default single-field entries.
  auto switched_off = [&](const FieldPath& field, bool contains) {
    const FieldOverride* kept = field_override_for(store_.composites(), group, field);
    return kept && !(contains ? kept->contains : kept->ordered);
  };
  // Overrides matter only for plans that read single-field entries: an equality-only query, or a
  // lone ordering with no equalities.
  if (order.empty() && inequalities.empty()) {
    for (auto& e : eqs) {
      if (switched_off(e.field, e.contains))
        return index_needed(console_url_, "create_exemption", wanted_override(group, e.field, e.contains));
    }
  } else if (eqs.empty() && order.size() == 1 && switched_off(order[0].field, false)) {
    return index_needed(console_url_, "create_exemption", wanted_override(group, order[0].field, false));
  }

  // `seen` keeps a document from being counted twice, for example when it matches two
  // array-contains-any values.
  std::set<std::string> seen;
  bool stop = false;
  // Visits one candidate path; collects it when it matches and is readable.
  auto visit = [&](const std::string& path, size_t per_combo_limit, size_t& taken) -> bool {
    // visit returns false to stop the current scan and true to go on.
    if (!seen.insert(path).second) return true;
    auto doc = reader.get(path);
    if (!doc.ok() || !doc.value()) return true;
    const Document& d = *doc.value();
    // Documents are reread and every filter is rechecked here. This applies != and not-in, which
    // no range expresses, and skips stale index entries.
    if (!matches(q, d)) return true;
    if (readable && !readable(d)) return true;
    ++counted;
    ++taken;
    if (keep_docs) out.push_back(std::move(*doc.value()));
    // A zero cap means no limit. The cap applies per combo because the combos' results are merged
    // and cut afterwards.
    return !(per_combo_limit && taken >= per_combo_limit);
  };
  const size_t per_limit = limit > 0 ? static_cast<size_t>(limit) : 0;

  // Reads happen between begin and end, and each return below begin calls end first.
  reader.begin();
  Status status = Status::Ok();
  if (order.empty() && inequalities.empty()) {
    // Equality-only (or no filter): results in document-id order.
    for (size_t c = 0; c < combos && !stop && status.ok(); ++c) {
      size_t taken = 0;
      if (eqs.empty()) {
        // No equalities and no ordering or inequality means there is no filter, so the whole
        // collection is scanned.
        status = reader.scan_collection(q.collection, name_desc,
                                        [&](const std::string& p) { return visit(p, per_limit, taken); });
      } else if (eqs.size() == 1) {
        const Eq& e = eqs[0];
        // Every key under this prefix belongs to a document with that value, and the keys are in
        // path order.
        std::string prefix =
            (e.contains ? contains_prefix(q.collection, e.field) : single_field_prefix(q.collection, e.field)) +
            encoded(value_of(e, c));
        status =
            reader.scan_index(prefix, prefix_successor(prefix), name_desc,
                              [&](const std::string&, const std::string& p) { return visit(p, per_limit, taken); });
      } else {
        // Merge the single-field indexes: seek each one to the highest candidate until all agree.
        std::vector<std::string> prefixes;
        for (auto& e : eqs) {
          prefixes.push_back(
              (e.contains ? contains_prefix(q.collection, e.field) : single_field_prefix(q.collection, e.field)) +
              encoded(value_of(e, c)));
        }
        // The merge always walks ascending, so a descending query buffers its matches here and
        // reverses them.
        std::vector<std::string> matched;
        std::string candidate;  // paths below it are settled
        bool done = false;
        while (status.ok() && !done) {
          bool agreed = true;
          for (size_t i = 0; i < prefixes.size(); ++i) {
            // Keys of paths >= candidate start right after prefix + escaped(candidate) + "\0\0".
            std::string after = prefixes[i];
            encode_key_string(candidate, after);
            after.back() = '\0';
            auto next = reader.next_index(after, prefix_successor(prefixes[i]));
            if (!next.ok()) {
              status = next.status();
              break;
            }
            if (!next.value()) {
              // Once any index is exhausted, no later path can appear in every index.
              done = true;
              break;
            }
            // A later path becomes the new candidate, and the loop restarts from the first index.
            // Example: a yields p3 and b yields p5, so a is sought again from p5.
            if (next.value()->second != candidate) {
              candidate = next.value()->second;
              agreed = false;
              break;
            }
          }
          if (done || !status.ok() || !agreed) continue;
          if (name_desc) {
            matched.push_back(candidate);
          } else if (!visit(candidate, per_limit, taken)) {
            // Stopping early is possible only when ascending; a descending query must see every
            // match first.
            break;
          }
          // Appending '\0' makes the smallest string above the candidate, so the next round seeks
          // past it.
          candidate.push_back('\0');  // the smallest path after this one
        }
        if (name_desc) std::reverse(matched.begin(), matched.end());
        for (auto& p : matched) {
          if (!visit(p, per_limit, taken)) break;
        }
      }
    }
  } else {
    // Ordered or ranged: a single-field index when nothing else constrains the query, else a
    // declared composite index with the equality fields first and the orderings after.
    bool uniform =
        std::all_of(order.begin(), order.end(), [&](const OrderBy& o) { return o.descending == order[0].descending; });
    bool reverse = !order.empty() && order[0].descending;
    if (!uniform) {
      reader.end();
      return error(Code::kInvalidArgument, "Invalid query: orderings with mixed directions are not supported.");
    }
    std::string base;
    std::vector<const Eq*> eq_order;
    // This covers an inequality-only query, because normalize gave it exactly one ordering.
    if (eqs.empty() && order.size() == 1) {
      base = single_field_prefix(q.collection, order[0].field);
    } else {
      const CompositeIndex* found = nullptr;
      for (auto& index : store_.composites()) {
        // Override entries are skipped, and the index must have exactly as many fields as
        // equalities plus orderings.
        if (index.field_override || index.collection_group != group ||
            index.fields.size() != eqs.size() + order.size()) {
          continue;
        }
        bool ok = true;
        std::vector<const Eq*> picked;
        // Equality fields may appear in any order within the index. `picked` records that order so
        // the prefix is built to match it, and each Eq is used once.
        for (size_t i = 0; i < eqs.size() && ok; ++i) {
          const IndexField& f = index.fields[i];
          auto it = std::find_if(eqs.begin(), eqs.end(),
                                 [&](const Eq& e) { return e.field == f.field && e.contains == f.contains; });
          ok = it != eqs.end() && std::find(picked.begin(), picked.end(), &*it) == picked.end();
          if (ok) picked.push_back(&*it);
        }
        bool same = true, flipped = true;
        // Ordering fields must follow in the same sequence, with directions either all equal to or
        // all opposite to the query's.
        for (size_t i = 0; i < order.size() && ok; ++i) {
          const IndexField& f = index.fields[eqs.size() + i];
          ok = !f.contains && f.field == order[i].field;
          same = same && f.descending == order[i].descending;
          flipped = flipped && f.descending != order[i].descending;
        }
        if (ok && (same || flipped)) {
          found = &index;
          eq_order = picked;
          break;
        }
      }
      if (!found) {
        reader.end();
        std::string fields;
        for (auto& e : eqs)
          fields += "{\"fieldPath\":\"" + field_path_string(e.field) +
                    (e.contains ? "\",\"arrayConfig\":\"CONTAINS\"}," : "\",\"order\":\"ASCENDING\"},");
        for (auto& o : order)
          fields += "{\"fieldPath\":\"" + field_path_string(o.field) + "\",\"order\":\"" +
                    (o.descending ? "DESCENDING" : "ASCENDING") + "\"},";
        if (!fields.empty()) fields.pop_back();
        // Builds the index-file entry that would serve this query.
        std::string wanted =
            "{\"collectionGroup\":\"" + group + "\",\"queryScope\":\"COLLECTION\",\"fields\":[" + fields + "]}";
        return index_needed(console_url_, "create_composite", wanted);
      }
      base = composite_prefix(q.collection, *found);
    }
    for (size_t c = 0; c < combos && status.ok(); ++c) {
      std::string prefix = base;
      // The equality values are encoded in the index's field order; the inequalities then narrow
      // the range under that prefix.
      for (const Eq* e : eq_order) prefix += encoded(value_of(*e, c));
      Range r;
      if (!range_for(prefix, inequalities, r)) continue;
      size_t taken = 0;
      status = reader.scan_index(r.lower, r.upper, reverse,
                                 [&](const std::string&, const std::string& p) { return visit(p, per_limit, taken); });
    }
  }
  reader.end();
  if (!status.ok()) return status;
  // No sort is needed only for a single ascending scan in id order; every other plan is sorted
  // with compare_docs.
  if (combos > 1 || !order.empty() || name_desc) {
    if (keep_docs) {
      std::stable_sort(out.begin(), out.end(),
                       [&](const Document& a, const Document& b) { return compare_docs(q, a, b) < 0; });
    }
  }
  // Each combo may have taken up to the limit. For example, with limit 2 and two combos of 2
  // matches each, 4 are collected, sorted and cut to 2, and counted drops from 4 to 2.
  if (per_limit) {
    if (keep_docs && out.size() > per_limit) out.resize(per_limit);
    counted = std::min<int64_t>(counted, limit);
  }
  return Status::Ok();
}

}  // namespace uvo::backend
