/*
 * Tests the JSON value codec and field lookup. Valid documents must survive decode, encode and
 * decode again unchanged; malformed values, bad names and overly deep nesting must fail with
 * invalid-argument. A last test follows field paths through nested maps.
 */
#include <gtest/gtest.h>

#include "uvo/backend/value.h"
#include "value_json.h"

namespace uvo::backend {
namespace {

namespace json = boost::json;

TEST(ValueJson, RoundTripsEveryType) {
  const char* cases[] = {
      R"({"n":null,"b":true,"i":-3,"d":0.5,"s":"x","a":[1,"y",{"k":false}],"m":{"x":{"y":1}}})",
      R"({"t":{"$timestamp":{"seconds":1700000000,"nanos":123}}})",
      R"({"w":{"$map":{"$odd":1}}})",
      R"({"nan":{"$double":"NaN"},"inf":{"$double":"-Infinity"}})",
  };
  // Equality is judged with compare, so the NaN case passes because compare treats two NaNs as
  // equal.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto m = map_from_json(json::parse(text));
    ASSERT_TRUE(m.ok()) << m.status().message;
    // Encoding the first decode and decoding again exercises the "$map" wrapping and the "$double"
    // and "$timestamp" tags in both directions.
    auto back = map_from_json(json::value(map_to_json(m.value())));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(compare(Value(m.value()), Value(back.value())), 0);
  }
}

TEST(ValueJson, RefusesBadValues) {
  const char* cases[] = {
      R"({"x":{"$ref":"a/b"}})",                  // unknown tag
      R"({"x":{"$timestamp":{"seconds":"1"}}})",  // wrong type
      R"({"x":{"$timestamp":{"seconds":1,"nanos":1000000000}}})",
      R"({"x":[[1]]})",  // nested arrays
      R"({"":1})",       // empty name
      R"({"__reserved__":1})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto m = map_from_json(json::parse(text));
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.status().code, Code::kInvalidArgument);
  }
}

TEST(ValueJson, LimitsNesting) {
  std::string deep = "1";
  // Builds 25 nested objects around a number, five levels past kMaxValueDepth.
  for (int i = 0; i < 25; ++i) deep = "{\"d\":" + deep + "}";
  json::parse_options opts;
  // Raises the parser's own depth limit so that the failure comes from map_from_json, which the
  // message check confirms.
  opts.max_depth = 64;
  auto m = map_from_json(json::parse(deep, {}, opts));
  ASSERT_FALSE(m.ok());
  EXPECT_NE(m.status().message.find("nested too deeply"), std::string::npos);
}

TEST(Value, LookupFollowsFieldPaths) {
  Map m{{"a", Value(Map{{"b", Value(int64_t{7})}})}, {"c", Value("x")}};
  ASSERT_NE(lookup(m, {"a", "b"}), nullptr);
  EXPECT_EQ(compare(*lookup(m, {"a", "b"}), Value(int64_t{7})), 0);
  EXPECT_EQ(lookup(m, {"a", "z"}), nullptr);
  // "c" holds a string, so the next segment finds no map to search.
  EXPECT_EQ(lookup(m, {"c", "b"}), nullptr);
}

}  // namespace
}  // namespace uvo::backend
