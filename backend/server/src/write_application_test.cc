/*
 * Table-driven checks of the write engine, covering path edits, leaf collection, depth, each
 * transform kind and the mask rules of apply_write. Inputs and expectations are written as JSON,
 * parsed into Maps by fields_of. Results are compared as serialized text through text_of, so both
 * structure and key order must match.
 */
#include "write_application.h"

#include <gtest/gtest.h>

#include <limits>

#include "value_json.h"

namespace uvo::backend {
namespace {

namespace json = boost::json;

// A parse failure is reported against the text and yields an empty Map, so the case fails on
// comparison instead of crashing.
Map fields_of(const char* text) {
  auto m = map_from_json(json::parse(text));
  EXPECT_TRUE(m.ok()) << text;
  return m.ok() ? m.value() : Map{};
}

std::string text_of(const Map& fields) { return json::serialize(map_to_json(fields)); }

// A fixed commit time, so server-timestamp results can be compared exactly.
const Timestamp kNow{1700000000, 5000};

TEST(WriteApplication, SetAndDeleteByPath) {
  struct Case {
    const char* before;
    FieldPath path;
    bool remove;
    const char* after;
  };
  // Every set writes the int 7, and every remove leaves the input unchanged wherever the path is
  // missing.
  const Case cases[] = {
      {R"({})", {"a"}, false, R"({"a":7})"},
      {R"({"a":{"b":1,"c":2}})", {"a", "b"}, false, R"({"a":{"b":7,"c":2}})"},
      {R"({"a":"scalar"})", {"a", "b"}, false, R"({"a":{"b":7}})"},  // a scalar on the way becomes a map
      {R"({"a":{"b":1,"c":2}})", {"a", "b"}, true, R"({"a":{"c":2}})"},
      {R"({"a":"scalar"})", {"a", "b"}, true, R"({"a":"scalar"})"},  // nothing to delete
      {R"({"x":1})", {"missing", "deep"}, true, R"({"x":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Map fields = fields_of(c.before);
    if (c.remove)
      delete_path(fields, c.path);
    else
      set_path(fields, c.path, Value(int64_t{7}));
    EXPECT_EQ(text_of(fields), text_of(fields_of(c.after)));
  }
}

TEST(WriteApplication, LeafPathsStopAtScalarsAndEmptyMaps) {
  // Arrays are leaves even when they contain maps, so "d" is one path and its inner "e" never
  // appears; the empty map "c" is a leaf too.
  auto leaves = leaf_paths(fields_of(R"({"a":{"b":1,"c":{}},"d":[1,{"e":2}]})"));
  std::vector<FieldPath> want = {{"a", "b"}, {"a", "c"}, {"d"}};
  EXPECT_EQ(leaves, want);
  EXPECT_TRUE(leaf_paths(Map{}).empty());
}

TEST(WriteApplication, DepthCountsArraysAndMaps) {
  EXPECT_EQ(depth_of(Value(int64_t{1})), 0);
  EXPECT_EQ(depth_of(Value(fields_of(R"({"a":1})"))), 1);
  // Four levels: the empty array, the map holding it, the array holding that map, and the outer
  // field map.
  EXPECT_EQ(depth_of(Value(fields_of(R"({"a":[{"b":[]}]})"))), 4);
}

TEST(WriteApplication, Transforms) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  auto transform = [](TransformKind kind, Value value) { return FieldTransform{{"f"}, kind, std::move(value)}; };
  auto array = [](std::initializer_list<int64_t> items) {
    Array a;
    for (auto i : items) a.push_back(Value(i));
    return Value(std::move(a));
  };
  struct Case {
    const char* name;
    FieldTransform transform;
    std::optional<Value> current;
    Value want;
  };
  // Each case uses field "f" with a given current value, where nullopt means the field is absent.
  // The saturating cases start one step from the limit, so adding 5 or -5 overflows.
  const Case cases[] = {
      {"timestamp", transform(TransformKind::kServerTimestamp, Value()), Value(int64_t{3}), Value(kNow)},
      {"increment absent", transform(TransformKind::kIncrement, Value(int64_t{2})), std::nullopt, Value(int64_t{2})},
      {"increment non-number", transform(TransformKind::kIncrement, Value(int64_t{2})), Value(std::string("x")),
       Value(int64_t{2})},
      {"increment ints", transform(TransformKind::kIncrement, Value(int64_t{2})), Value(int64_t{40}),
       Value(int64_t{42})},
      {"increment mixed", transform(TransformKind::kIncrement, Value(0.5)), Value(int64_t{1}), Value(1.5)},
      {"increment saturates up", transform(TransformKind::kIncrement, Value(int64_t{5})), Value(max - 1), Value(max)},
      {"increment saturates down", transform(TransformKind::kIncrement, Value(int64_t{-5})), Value(min + 1),
       Value(min)},
      {"union adds only new", transform(TransformKind::kArrayUnion, array({2, 3, 3})), array({1, 2}), array({1, 2, 3})},
      {"union on non-array", transform(TransformKind::kArrayUnion, array({1})), Value(int64_t{9}), array({1})},
      {"remove every copy", transform(TransformKind::kArrayRemove, array({2})), array({2, 1, 2}), array({1})},
      {"remove on absent", transform(TransformKind::kArrayRemove, array({2})), std::nullopt, array({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(apply_transform(c.transform, c.current ? &*c.current : nullptr, kNow) == c.want);
  }
}

TEST(WriteApplication, ApplyWrite) {
  const Map before = fields_of(R"({"keep":1,"m":{"x":1,"y":2}})");
  auto write = [](Write::Kind kind, const char* fields, bool merge, std::vector<FieldPath> mask) {
    Write w;
    w.kind = kind;
    w.fields = fields_of(fields);
    w.merge = merge;
    w.mask = std::move(mask);
    return w;
  };
  struct Case {
    const char* name;
    Write write;
    bool has_before;
    const char* after;
  };
  // Shared before is {"keep":1,"m":{"x":1,"y":2}}. In the masked merge, n is present and set while
  // keep is masked but absent, so it is deleted. An update masking m replaces all of m, dropping x
  // and y.
  const Case cases[] = {
      {"set replaces", write(Write::Kind::kSet, R"({"n":1})", false, {}), true, R"({"n":1})"},
      {"merge keeps the rest", write(Write::Kind::kSet, R"({"m":{"x":5}})", true, {}), true,
       R"({"keep":1,"m":{"x":5,"y":2}})"},
      {"merge fields: a masked absent path is deleted", write(Write::Kind::kSet, R"({"n":2})", true, {{"n"}, {"keep"}}),
       true, R"({"n":2,"m":{"x":1,"y":2}})"},
      {"update replaces a whole map", write(Write::Kind::kUpdate, R"({"m":{"z":3}})", false, {{"m"}}), true,
       R"({"keep":1,"m":{"z":3}})"},
      {"update deletes by path", write(Write::Kind::kUpdate, R"({})", false, {{"m", "y"}}), true,
       R"({"keep":1,"m":{"x":1}})"},
      {"merge without a document", write(Write::Kind::kSet, R"({"a":{"b":1}})", true, {}), false, R"({"a":{"b":1}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto after = apply_write(c.write, c.has_before ? &before : nullptr, kNow);
    ASSERT_TRUE(after.ok()) << after.status().message;
    EXPECT_EQ(text_of(after.value()), text_of(fields_of(c.after)));
  }

  // An update with an empty mask changes no field, so only the transforms act: m.x becomes 1+4=5,
  // and the missing field "at" is created with kNow.
  Write counted = write(Write::Kind::kUpdate, R"({})", false, {});
  counted.transforms.push_back({{"m", "x"}, TransformKind::kIncrement, Value(int64_t{4})});
  counted.transforms.push_back({{"at"}, TransformKind::kServerTimestamp, Value()});
  auto after = apply_write(counted, &before, kNow);
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(*lookup(after.value(), {"m", "x"}) == Value(int64_t{5}));
  EXPECT_TRUE(*lookup(after.value(), {"at"}) == Value(kNow));

  // A transform with an empty field path makes apply_write fail with invalid-argument.
  Write fieldless = write(Write::Kind::kUpdate, R"({})", false, {});
  fieldless.transforms.push_back({{}, TransformKind::kServerTimestamp, Value()});
  EXPECT_EQ(apply_write(fieldless, &before, kNow).status().code, Code::kInvalidArgument);
}

}  // namespace
}  // namespace uvo::backend
