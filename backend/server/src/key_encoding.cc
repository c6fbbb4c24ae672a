/*
 * Encodes values into bytes whose bytewise order follows value order. A type byte comes first,
 * placing type classes in the order null, bool, NaN and numbers, timestamps, strings, arrays,
 * maps. A type-specific body follows. Strings are escaped and terminated, and arrays and maps
 * close with 0x00, which sorts below every type byte and below the map-key marker, so a shorter
 * container sorts first. prefix_successor and type_begin/type_end supply bounds for range scans.
 */
#include "key_encoding.h"

#include <cmath>
#include <cstring>

namespace uvo::backend {
namespace {

// kNaN and kNumber are adjacent, so all numbers fit in one type range.
constexpr unsigned char kNull = 0x05, kBool = 0x0A, kNaN = 0x0F, kNumber = 0x10, kTimestamp = 0x14, kString = 0x19,
                        kArray = 0x32, kMap = 0x37, kEnd = 0x00, kMapKey = 0x01;

// Big-endian, so the order of the bytes follows numeric order.
void put_u64(uint64_t v, std::string& out) {
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
}

}  // namespace

// A \0 byte becomes \0\xFF and the end marker is \0\x01, so a string sorts before its extensions:
// "a" is a\0\x01, while "a\0" is a\0\xFF\0\x01.
void encode_key_string(std::string_view s, std::string& out) {
  for (char c : s) {
    out.push_back(c);
    if (c == '\0') out.push_back('\xFF');
  }
  out.push_back('\0');
  out.push_back('\x01');
}

void encode_key_value(const Value& value, std::string& out) {
  switch (value.v.index()) {
    case 0: out.push_back(static_cast<char>(kNull)); return;
    case 1:
      out.push_back(static_cast<char>(kBool));
      out.push_back(std::get<bool>(value.v) ? 1 : 0);
      return;
    case 2:
    case 3: {
      // Integers become doubles, so 3 and 3.0 encode alike; above 2^53 distinct integers may
      // collide.
      double d = value.v.index() == 2 ? static_cast<double>(std::get<int64_t>(value.v)) : std::get<double>(value.v);
      if (std::isnan(d)) {
        out.push_back(static_cast<char>(kNaN));
        return;
      }
      // -0 compares equal to 0, so this stores +0 and both encode alike.
      if (d == 0) d = 0;  // -0 == 0
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      // Positive values get the sign bit set, which lifts them above negatives. Negative values
      // are fully inverted, so a larger magnitude sorts lower. For example, -1.0
      // (0xBFF0000000000000) becomes 0x400FFFFFFFFFFFFF, below 1.0's 0xBFF0000000000000.
      bits = (bits & (1ULL << 63)) ? ~bits : (bits | (1ULL << 63));
      out.push_back(static_cast<char>(kNumber));
      put_u64(bits, out);
      return;
    }
    case 4: {
      auto t = std::get<Timestamp>(value.v);
      out.push_back(static_cast<char>(kTimestamp));
      // XOR with the top bit maps signed seconds onto unsigned order, so -10 sorts before 0. The
      // nanos follow as 4 big-endian bytes.
      put_u64(static_cast<uint64_t>(t.seconds) ^ (1ULL << 63), out);
      uint32_t n = static_cast<uint32_t>(t.nanos);
      for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((n >> (i * 8)) & 0xFF));
      return;
    }
    case 5:
      out.push_back(static_cast<char>(kString));
      encode_key_string(std::get<std::string>(value.v), out);
      return;
    case 6:
      out.push_back(static_cast<char>(kArray));
      for (auto& e : std::get<Array>(value.v)) encode_key_value(e, out);
      out.push_back(static_cast<char>(kEnd));
      return;
    default:
      out.push_back(static_cast<char>(kMap));
      for (auto& [k, e] : std::get<Map>(value.v)) {
        out.push_back(static_cast<char>(kMapKey));
        encode_key_string(k, out);
        encode_key_value(e, out);
      }
      out.push_back(static_cast<char>(kEnd));
      return;
  }
}

// Raises the last byte that is below 0xFF after dropping trailing 0xFF bytes: "a\xFF" becomes "b".
// An all-0xFF prefix gives "", meaning no upper bound.
std::string prefix_successor(std::string prefix) {
  while (!prefix.empty()) {
    unsigned char last = static_cast<unsigned char>(prefix.back());
    if (last != 0xFF) {
      prefix.back() = static_cast<char>(last + 1);
      return prefix;
    }
    prefix.pop_back();
  }
  return prefix;
}

unsigned char type_begin(const Value& value) {
  switch (value.v.index()) {
    case 0: return kNull;
    case 1: return kBool;
    case 2:
    case 3: return kNaN;
    case 4: return kTimestamp;
    case 5: return kString;
    case 6: return kArray;
    default: return kMap;
  }
}

// Numbers span the NaN and number type bytes, so their class ends two bytes past begin; every
// other class ends one past.
unsigned char type_end(const Value& value) {
  return static_cast<unsigned char>(type_begin(value) + 1 + (value.is_number() ? 1 : 0));
}

}  // namespace uvo::backend
