#pragma once
// Order-preserving byte encoding of values: for any a, b, encode(a) < encode(b) bytewise exactly when
// compare(a, b) < 0 (numbers beyond 2^53 aside, whose ties are resolved by the document path).
// Encodings are prefix-free, so several can be concatenated into one index key.
#include <string>

#include "uvo/backend/value.h"

namespace uvo::backend {

// Appends the encoding of `value` to `out`.
void encode_key_value(const Value& value, std::string& out);
// Appends an escaped, terminated string (the same form strings take inside values).
void encode_key_string(std::string_view s, std::string& out);
// The first byte string greater than every string that starts with `prefix` ("" when none exists).
std::string prefix_successor(std::string prefix);
// The type byte that starts the encoding of values of `value`'s type, and the one after that class.
unsigned char type_begin(const Value& value);
unsigned char type_end(const Value& value);

}  // namespace uvo::backend
