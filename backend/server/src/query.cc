/*
 * Translates between the text spelling of a filter operator and FilterOp, in both directions. The
 * two functions cover the same ten operators and are inverses of each other. Unknown text gives
 * nullopt, so a caller can reject it.
 */
#include "uvo/backend/query.h"

namespace uvo::backend {

std::optional<FilterOp> parse_filter_op(std::string_view t) {
  if (t == "==") return FilterOp::kEq;
  if (t == "!=") return FilterOp::kNe;
  if (t == "<") return FilterOp::kLt;
  if (t == "<=") return FilterOp::kLe;
  if (t == ">") return FilterOp::kGt;
  if (t == ">=") return FilterOp::kGe;
  if (t == "in") return FilterOp::kIn;
  if (t == "not-in") return FilterOp::kNotIn;
  if (t == "array-contains") return FilterOp::kArrayContains;
  if (t == "array-contains-any") return FilterOp::kArrayContainsAny;
  return std::nullopt;
}

const char* filter_op_name(FilterOp op) {
  switch (op) {
    case FilterOp::kEq: return "==";
    case FilterOp::kNe: return "!=";
    case FilterOp::kLt: return "<";
    case FilterOp::kLe: return "<=";
    case FilterOp::kGt: return ">";
    case FilterOp::kGe: return ">=";
    case FilterOp::kIn: return "in";
    case FilterOp::kNotIn: return "not-in";
    case FilterOp::kArrayContains: return "array-contains";
    case FilterOp::kArrayContainsAny: return "array-contains-any";
  }
  // Reached only for a value outside the named enumerators, because each listed case returns.
  return "?";
}

}  // namespace uvo::backend
