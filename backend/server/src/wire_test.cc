/*
 * Tests request decoding end to end from JSON text. One case decodes a commit holding an update
 * with a dotted path, a backtick-quoted path, a delete and two transforms. Another decodes a query
 * with a timestamp filter, an array-form field path, an ordering and a limit. A table of malformed
 * requests must each fail with invalid-argument and a message containing the expected fragment.
 */
#include "wire.h"

#include <gtest/gtest.h>

namespace uvo::backend {
namespace {

TEST(Wire, DecodesAnUpdateWithFieldPathsTransformsAndDeletes) {
  // The backticks keep the dot inside one segment, so "`a.b`.c" becomes ["a.b","c"].
  auto r = decode_request_text(R"({"op":"commit","writes":[{"op":"update","path":"users/u1",
      "fields":{"preferences.theme":"dark","`a.b`.c":1},
      "deletes":["old"],
      "transforms":[{"field":"n","kind":"increment","value":2},{"field":"at","kind":"serverTimestamp"}]}]})");
  ASSERT_TRUE(r.ok()) << r.status().message;
  ASSERT_EQ(r->writes.size(), 1u);
  const Write& w = r->writes[0];
  EXPECT_EQ(w.kind, Write::Kind::kUpdate);
  // An update requires the document to exist, though the request sets no precondition.
  EXPECT_TRUE(w.must_exist.value_or(false));
  ASSERT_NE(lookup(w.fields, {"preferences", "theme"}), nullptr);
  ASSERT_NE(lookup(w.fields, {"a.b", "c"}), nullptr);
  // The mask holds the "fields" keys in object order, then the deletes; transforms are kept apart
  // in transforms.
  std::vector<FieldPath> expected_mask{{"preferences", "theme"}, {"a.b", "c"}, {"old"}};  // in the order given
  EXPECT_EQ(w.mask, expected_mask);
  ASSERT_EQ(w.transforms.size(), 2u);
  EXPECT_EQ(w.transforms[0].kind, TransformKind::kIncrement);
  EXPECT_EQ(w.transforms[1].kind, TransformKind::kServerTimestamp);
}

TEST(Wire, DecodesQueries) {
  // The collection path has three segments; the second filter gives its field as an array of
  // segments.
  auto r = decode_request_text(R"({"op":"query","query":{"collection":"teacherAvailability/t1/slots",
      "where":[{"field":"date","op":">=","value":{"$timestamp":{"seconds":5,"nanos":0}}},
               {"field":["bookingStatus"],"op":"in","value":["a","b"]}],
      "orderBy":[{"field":"date","direction":"desc"}],"limit":5}})");
  ASSERT_TRUE(r.ok()) << r.status().message;
  ASSERT_TRUE(r->query);
  EXPECT_EQ(r->query->collection, "teacherAvailability/t1/slots");
  ASSERT_EQ(r->query->filters.size(), 2u);
  EXPECT_EQ(r->query->filters[1].op, FilterOp::kIn);
  EXPECT_TRUE(r->query->order_by[0].descending);
  EXPECT_EQ(r->query->limit.value_or(0), 5);
}

TEST(Wire, RefusesBadRequests) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  // Each entry pairs a bad request with the message fragment it must produce.
  const Case cases[] = {
      {"{", "Malformed JSON"},
      {"[]", "must be a JSON object"},
      {R"({"op":"drop"})", "Unknown operation"},
      {R"({"op":"get","path":"users"})", "even number"},
      {R"({"op":"get","path":"users//x"})", "empty segment"},
      {R"({"op":"get","path":"a/.."})", "Invalid path"},
      {R"({"op":"query","query":{"collection":"a/b"}})", "odd number"},
      {R"({"op":"query","query":{"collection":"a","where":[{"field":"x","op":"like","value":1}]}})",
       "Unknown filter operator"},
      {R"({"op":"query","query":{"collection":"a","limit":-1}})", "limit"},
      {R"({"op":"commit","writes":[{"op":"set","path":"a/b","data":1}]})", "object of fields"},
      {R"({"op":"commit","writes":[{"op":"update","path":"a/b","fields":{"x":1,"x.y":2}}]})", "given twice"},
      {R"({"op":"commit","writes":[{"op":"set","path":"a/b","data":{},"transforms":[{"field":"x","kind":"arrayUnion","value":1}]}]})",
       "need an array"},
      {R"({"op":"commit","writes":[{"op":"set","path":"a/b","data":{},"deletes":["x"]}]})", "merge"},
      {R"({"op":"listen","query":{"collection":"a"}})", "target"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = decode_request_text(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code, Code::kInvalidArgument);
    // The message is streamed on failure to show what the decoder reported.
    EXPECT_NE(r.status().message.find(c.message_part), std::string::npos) << r.status().message;
  }
}

}  // namespace
}  // namespace uvo::backend
