#pragma once
// Structured queries over one collection.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/value.h"

namespace uvo::backend {

// Filter operators: ==, !=, <, <=, >, >=, in, not-in, array-contains, array-contains-any.
enum class FilterOp { kEq, kNe, kLt, kLe, kGt, kGe, kIn, kNotIn, kArrayContains, kArrayContainsAny };

// One condition `field op value` (value is an array for in / not-in / array-contains-any).
struct Filter {
  FieldPath field;
  FilterOp op = FilterOp::kEq;
  Value value;
};

// One ordering; field may be document_id_path().
struct OrderBy {
  FieldPath field;
  bool descending = false;
};

// A query of the documents directly inside `collection` (e.g. "users/u1/songs").
struct Query {
  std::string collection;
  std::vector<Filter> filters;  // all must hold
  std::vector<OrderBy> order_by;
  std::optional<int64_t> limit;
};

// Parses "==", "array-contains", ... ; nullopt for unknown operators.
std::optional<FilterOp> parse_filter_op(std::string_view text);
// The wire spelling of an operator.
const char* filter_op_name(FilterOp op);

}  // namespace uvo::backend
