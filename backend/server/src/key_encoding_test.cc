/*
 * Checks the key encoding against compare(): a chain of values across every type must sort
 * strictly upward both by compare and by their encodings. Equal int and double values, as well as
 * -0 and 0, must encode alike. An encoding padded with high bytes must stay below any larger
 * value's encoding. prefix_successor is checked on sample prefixes.
 */
#include "key_encoding.h"

#include <gtest/gtest.h>

#include <limits>

namespace uvo::backend {
namespace {

std::string enc(const Value& v) {
  std::string out;
  encode_key_value(v, out);
  return out;
}

// Every row sorts strictly before the next, by compare() and by its encoding alike.
TEST(KeyEncoding, OrderMatchesValueOrderAcrossTypes) {
  // The rows interleave integers and doubles. Strings include embedded NULs and both letter cases.
  // Arrays and maps differ by length and by their first differing element or key.
  std::vector<Value> rows = {
      Value(Null{}),
      Value(false),
      Value(true),
      Value(std::numeric_limits<double>::quiet_NaN()),
      Value(-std::numeric_limits<double>::infinity()),
      Value(int64_t{-5}),
      Value(-0.5),
      Value(int64_t{0}),
      Value(0.25),
      Value(int64_t{1}),
      Value(1.5),
      Value(int64_t{1} << 40),
      Value(Timestamp{-10, 0}),
      Value(Timestamp{0, 0}),
      Value(Timestamp{0, 1}),
      Value(Timestamp{1, 0}),
      Value(""),
      Value(std::string("\0", 1)),
      Value("A"),
      Value("a"),
      Value(std::string("a\0", 2)),
      Value("ab"),
      Value("\xC3\xA9"),
      Value(Array{}),
      Value(Array{Value(int64_t{1})}),
      Value(Array{Value(int64_t{1}), Value(int64_t{2})}),
      Value(Array{Value(int64_t{2})}),
      Value(Map{}),
      Value(Map{{"", Value(int64_t{9})}}),
      Value(Map{{"a", Value(int64_t{1})}}),
      Value(Map{{"a", Value(int64_t{1})}, {"b", Value(int64_t{0})}}),
      Value(Map{{"a", Value(int64_t{2})}}),
      Value(Map{{"b", Value(int64_t{0})}}),
  };
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_LT(compare(rows[i], rows[i + 1]), 0);
    EXPECT_GT(compare(rows[i + 1], rows[i]), 0);
    // std::string compares chars as unsigned, so this is a bytewise comparison.
    EXPECT_LT(enc(rows[i]), enc(rows[i + 1]));
  }
}

TEST(KeyEncoding, EqualNumbersEncodeAlike) {
  EXPECT_EQ(enc(Value(int64_t{3})), enc(Value(3.0)));
  EXPECT_EQ(enc(Value(0.0)), enc(Value(-0.0)));
  EXPECT_EQ(compare(Value(int64_t{3}), Value(3.0)), 0);
}

// Concatenated keys keep the order of their first component whatever follows.
TEST(KeyEncoding, EncodingsArePrefixFree) {
  std::vector<Value> values = {
      Value(""), Value("a"), Value(Map{}), Value(Map{{"", Value(Null{})}}), Value(Array{}), Value(Array{Value("")})};
  for (auto& a : values) {
    for (auto& b : values) {
      if (compare(a, b) >= 0) continue;
      // Eight 0xFF bytes, the highest byte value, would push enc(a) past enc(b) if enc(a) were a
      // prefix of enc(b).
      std::string ka = enc(a) + std::string(8, '\xFF');
      std::string kb = enc(b);
      EXPECT_LT(ka, kb);
    }
  }
}

TEST(KeyEncoding, PrefixSuccessor) {
  EXPECT_EQ(prefix_successor("ab"), "ac");
  EXPECT_EQ(prefix_successor(std::string("a\xFF", 2)), "b");
  EXPECT_EQ(prefix_successor(std::string("\xFF\xFF", 2)), "");
}

}  // namespace
}  // namespace uvo::backend
