/*
 * Tests the index-file parser and how its field overrides shape a document's index keys.
 * with_overrides builds a file with one composite index on ledgers (owner ascending, n descending)
 * followed by the given fieldOverrides value. Every parsed result therefore has the composite at
 * position 0 and the overrides after it. Table-driven cases check four things: the FieldOverride
 * flags read from each "indexes" list, the inputs refused with invalid-argument, the
 * nearest-override lookup, and the counts of 'S', 'C' and 'X' keys that index_keys produces with
 * and without the overrides.
 */
#include "index_config.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "index_keys.h"

namespace uvo::backend {
namespace {

// The composite comes first because parse_index_config returns composites before overrides; the
// tests rely on this when they take at(0) as the composite and at(1) as the first override.
std::string with_overrides(const std::string& overrides) {
  return R"({"indexes":[{"collectionGroup":"ledgers","queryScope":"COLLECTION",
    "fields":[{"fieldPath":"owner","order":"ASCENDING"},{"fieldPath":"n","order":"DESCENDING"}]}],
    "fieldOverrides":)" +
         overrides + "}";
}

// An order entry, ascending or descending, sets ordered. An arrayConfig CONTAINS entry sets
// contains. An empty list leaves both false. A ttl of false sits beside them without effect.
TEST(IndexConfig, ReadsFieldOverrides) {
  struct Case {
    const char* name;
    std::string overrides;
    bool ordered;
    bool contains;
  };
  const std::vector<Case> cases = {
      {"no indexes: nothing kept", R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[]}])", false,
       false},
      {"ttl off is accepted", R"([{"collectionGroup":"ledgers","fieldPath":"history","ttl":false,"indexes":[]}])",
       false, false},
      {"ordered only",
       R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[{"order":"DESCENDING","queryScope":"COLLECTION"}]}])",
       true, false},
      {"contains only",
       R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[{"arrayConfig":"CONTAINS","queryScope":"COLLECTION"}]}])",
       false, true},
      {"both",
       R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[{"order":"ASCENDING"},{"arrayConfig":"CONTAINS"}]}])",
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_index_config(with_overrides(c.overrides));
    ASSERT_TRUE(parsed.ok()) << parsed.status().message;
    // The composite plus exactly one override.
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_FALSE(parsed->at(0).field_override.has_value());
    const CompositeIndex& o = parsed->at(1);
    ASSERT_TRUE(o.field_override.has_value());
    EXPECT_EQ(o.collection_group, "ledgers");
    // An override's fields holds only the path it overrides.
    ASSERT_EQ(o.fields.size(), 1u);
    EXPECT_EQ(o.fields[0].field, FieldPath{"history"});
    EXPECT_EQ(o.field_override->ordered, c.ordered);
    EXPECT_EQ(o.field_override->contains, c.contains);
  }
}

// Each case must fail with kInvalidArgument. Besides missing or mistyped members, the refused
// cases are a ttl of true, a COLLECTION_GROUP scope, an index entry with neither order nor
// arrayConfig, and a second override of the same field in the same group. After them, two valid
// variants are checked.
TEST(IndexConfig, RefusesMalformedFieldOverrides) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not an array", R"({"collectionGroup":"ledgers","fieldPath":"history","indexes":[]})"},
      {"no indexes list", R"([{"collectionGroup":"ledgers","fieldPath":"history"}])"},
      {"no field", R"([{"collectionGroup":"ledgers","indexes":[]}])"},
      {"no group", R"([{"fieldPath":"history","indexes":[]}])"},
      {"bad field path", R"([{"collectionGroup":"ledgers","fieldPath":"a..b","indexes":[]}])"},
      {"time to live", R"([{"collectionGroup":"ledgers","fieldPath":"history","ttl":true,"indexes":[]}])"},
      {"collection group scope",
       R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[{"order":"ASCENDING","queryScope":"COLLECTION_GROUP"}]}])"},
      {"unknown order", R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[{"order":"SIDEWAYS"}]}])"},
      {"index without a kind", R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[{}]}])"},
      {"the same field twice",
       R"([{"collectionGroup":"ledgers","fieldPath":"history","indexes":[]},
           {"collectionGroup":"ledgers","fieldPath":"history","indexes":[{"order":"ASCENDING"}]}])"},
  };
  for (const auto& [name, overrides] : cases) {
    SCOPED_TRACE(name);
    auto parsed = parse_index_config(with_overrides(overrides));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().code, Code::kInvalidArgument);
  }
  // The same field in two collection groups is two overrides.
  auto two = parse_index_config(with_overrides(R"([{"collectionGroup":"a","fieldPath":"h","indexes":[]},
      {"collectionGroup":"b","fieldPath":"h","indexes":[]}])"));
  ASSERT_TRUE(two.ok()) << two.status().message;
  // Three declarations: the composite and both overrides, because duplicates are refused only
  // within one collection group.
  EXPECT_EQ(two->size(), 3u);
  // A file with overrides alone.
  auto alone = parse_index_config(R"({"fieldOverrides":[{"collectionGroup":"a","fieldPath":"h","indexes":[]}]})");
  ASSERT_TRUE(alone.ok()) << alone.status().message;
  // A file without an "indexes" member parses to the override alone.
  EXPECT_EQ(alone->size(), 1u);
}

// "prefs" keeps nothing and "prefs.theme" keeps the ordered entry.
TEST(IndexConfig, TheNearestOverrideDecides) {
  auto parsed = parse_index_config(with_overrides(R"([
      {"collectionGroup":"ledgers","fieldPath":"prefs","indexes":[]},
      {"collectionGroup":"ledgers","fieldPath":"prefs.theme","indexes":[{"order":"ASCENDING"}]}])"));
  ASSERT_TRUE(parsed.ok()) << parsed.status().message;
  const auto& d = parsed.value();
  struct Case {
    const char* group;
    FieldPath field;
    bool overridden;
    bool ordered;
  };
  // Traces: prefs.size has no override of its own, so its nearest enclosing one, prefs, decides
  // (ordered false). prefs.theme.x inherits from prefs.theme (ordered true). prefsx is not under
  // prefs because paths match by whole segments. Another group sees no overrides.
  const std::vector<Case> cases = {
      {"ledgers", {"prefs"}, true, false},         {"ledgers", {"prefs", "size"}, true, false},
      {"ledgers", {"prefs", "theme"}, true, true}, {"ledgers", {"prefs", "theme", "x"}, true, true},
      {"ledgers", {"owner"}, false, false},        {"other", {"prefs"}, false, false},
      {"ledgers", {"prefsx"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(field_path_string(c.field) + " in " + c.group);
    const FieldOverride* o = field_override_for(d, c.group, c.field);
    // nullptr means no override decides, so every single-field entry stays.
    ASSERT_EQ(o != nullptr, c.overridden);
    if (o) {
      EXPECT_EQ(o->ordered, c.ordered);
    }
  }
}

// Which single-field and array-contains keys a document gets under the overrides.
TEST(IndexConfig, OverriddenFieldsGetNoSingleFieldKeys) {
  auto parsed = parse_index_config(with_overrides(R"([
      {"collectionGroup":"ledgers","fieldPath":"history","indexes":[]},
      {"collectionGroup":"ledgers","fieldPath":"prefs","indexes":[]},
      {"collectionGroup":"ledgers","fieldPath":"prefs.theme","indexes":[{"order":"ASCENDING"}]},
      {"collectionGroup":"ledgers","fieldPath":"tags","indexes":[{"arrayConfig":"CONTAINS"}]}])"));
  ASSERT_TRUE(parsed.ok()) << parsed.status().message;
  // history is an array of maps, prefs a map with two fields, and tags an array of two strings;
  // owner and n feed the composite.
  const Map fields{{"owner", Value("ann")},
                   {"n", Value(int64_t{3})},
                   {"history", Value(Array{Value(Map{{"id", Value("e1")}}), Value(Map{{"id", Value("e2")}})})},
                   {"prefs", Value(Map{{"theme", Value("dark")}, {"size", Value(int64_t{2})}})},
                   {"tags", Value(Array{Value("a"), Value("b")})}};
  // The document's parent collection ends in "ledgers", so the overrides of that group apply to
  // it.
  const std::string collection = "accounts/a1/ledgers";
  auto keys_of = [&](const std::vector<CompositeIndex>& declarations) {
    return index_keys(collection + "/l1", fields, declarations);
  };
  // Counts the keys that start with the prefix. Field prefixes end in a terminator, so the count
  // for {"prefs"} does not include the keys of prefs.size.
  auto count_with = [](const std::vector<std::string>& keys, const std::string& prefix) {
    return std::count_if(keys.begin(), keys.end(), [&](const std::string& k) { return k.rfind(prefix, 0) == 0; });
  };
  struct Case {
    const char* name;
    std::string prefix;
    long without_overrides;
    long with_overrides;
  };
  // Without overrides: the history array gets one 'S' key and one 'C' key per element. Its
  // elements' id fields get none, since arrays are not descended. The prefs map gets a key of its
  // own besides its children's keys. With overrides, tags keeps only its two 'C' keys, and the
  // composite key, built from owner and n, is unaffected.
  const std::vector<Case> cases = {
      {"owner", single_field_prefix(collection, {"owner"}), 1, 1},
      {"history", single_field_prefix(collection, {"history"}), 1, 0},
      {"history elements", contains_prefix(collection, {"history"}), 2, 0},
      {"history entries' fields", single_field_prefix(collection, {"history", "id"}), 0, 0},
      {"prefs map", single_field_prefix(collection, {"prefs"}), 1, 0},
      {"prefs.size", single_field_prefix(collection, {"prefs", "size"}), 1, 0},
      {"prefs.theme", single_field_prefix(collection, {"prefs", "theme"}), 1, 1},
      {"tags", single_field_prefix(collection, {"tags"}), 1, 0},
      {"tags elements", contains_prefix(collection, {"tags"}), 2, 2},
      {"the composite", composite_prefix(collection, parsed->at(0)), 1, 1},
  };
  // The baseline has the composite but no overrides, so every single-field and contains key
  // appears.
  const std::vector<CompositeIndex> composite_only{parsed->at(0)};
  const auto plain = keys_of(composite_only);
  const auto overridden = keys_of(parsed.value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_with(plain, c.prefix), c.without_overrides);
    EXPECT_EQ(count_with(overridden, c.prefix), c.with_overrides);
  }
  // Another collection group keeps every key.
  EXPECT_EQ(index_keys("other/o1", fields, parsed.value()), index_keys("other/o1", fields, composite_only));
}

}  // namespace
}  // namespace uvo::backend
