/*
 * Gives values a total order and looks up nested fields by path. compare first ranks each value by
 * type group (null, bool, number, timestamp, string, array, map), so values of different groups
 * order by group alone. Within a group it compares contents, recursing into arrays and maps.
 * lookup walks a FieldPath through nested maps and returns a pointer into the given map.
 */
#include "uvo/backend/value.h"

#include <cmath>

namespace uvo::backend {
namespace {

// Maps variant indices to comparison groups; indices 2 and 3 (int64_t and double) share group 2,
// so 3 and 2.5 compare by value rather than by type.
int type_rank(const Value& v) {
  switch (v.v.index()) {
    case 0: return 0;  // null
    case 1: return 1;  // bool
    case 2:
    case 3: return 2;   // number
    case 4: return 3;   // timestamp
    case 5: return 4;   // string
    case 6: return 5;   // array
    default: return 6;  // map
  }
}

// Needs only operator<; equal, and for doubles unordered, pairs give 0.
template <typename T>
int cmp3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_numbers(const Value& a, const Value& b) {
  const int64_t* ai = std::get_if<int64_t>(&a.v);
  const int64_t* bi = std::get_if<int64_t>(&b.v);
  if (ai && bi) return cmp3(*ai, *bi);
  // Mixed pairs are widened to long double, so int 3 against double 2.5 yields 1.
  long double x = ai ? static_cast<long double>(*ai) : static_cast<long double>(std::get<double>(a.v));
  long double y = bi ? static_cast<long double>(*bi) : static_cast<long double>(std::get<double>(b.v));
  bool xn = std::isnan(x), yn = std::isnan(y);
  // Two NaNs compare as equal here, unlike IEEE ==, which keeps the order total.
  if (xn || yn) return xn && yn ? 0 : (xn ? -1 : 1);  // NaN sorts before every other number
  return cmp3(x, y);
}

}  // namespace

int compare(const Value& a, const Value& b) {
  int ra = type_rank(a), rb = type_rank(b);
  // A null is below everything else, and a bool is below any number (rank 1 < 2).
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0: return 0;
    case 1: return cmp3(std::get<bool>(a.v), std::get<bool>(b.v));
    case 2: return compare_numbers(a, b);
    case 3: return cmp3(std::get<Timestamp>(a.v), std::get<Timestamp>(b.v));
    case 4: {
      int c = std::get<std::string>(a.v).compare(std::get<std::string>(b.v));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 5: {
      const Array& x = std::get<Array>(a.v);
      const Array& y = std::get<Array>(b.v);
      // Lexicographic: the first differing element decides; if one array is a prefix of the other,
      // the shorter sorts first, so [1,2] < [1,2,3].
      for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (int c = compare(x[i], y[i])) return c;
      }
      return cmp3(x.size(), y.size());
    }
    default: {
      const Map& x = std::get<Map>(a.v);
      const Map& y = std::get<Map>(b.v);
      // Walks both maps in their iteration order, comparing each key before its value.
      auto i = x.begin();
      auto j = y.begin();
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        int c = i->first.compare(j->first);
        if (c != 0) return c < 0 ? -1 : 1;
        if (int d = compare(i->second, j->second)) return d;
      }
      // When all shared entries match, the map that runs out first is smaller.
      if (i == x.end() && j == y.end()) return 0;
      return i == x.end() ? -1 : 1;
    }
  }
}

// An empty path returns nullptr, since no segment sets found.
const Value* lookup(const Map& fields, const FieldPath& path) {
  const Map* current = &fields;
  const Value* found = nullptr;
  for (size_t i = 0; i < path.size(); ++i) {
    if (!current) return nullptr;
    auto it = current->find(path[i]);
    if (it == current->end()) return nullptr;
    found = &it->second;
    // Descending into a non-map leaves current null, so a later segment fails at the check above;
    // the test with the string field "c" relies on this.
    current = found->map();
  }
  return found;
}

}  // namespace uvo::backend
