/*
 * Checks that change-log entries survive an encode and decode round trip, and that unreadable
 * stored text is reported as an internal error.
 */
#include "uvo/postgres/change_codec.h"

#include <gtest/gtest.h>

namespace uvo::postgres {
namespace {

using backend::Document;
using backend::Map;
using backend::Timestamp;

TEST(PostgresChangeCodec, ChangesComeBackAsTheyWere) {
  Map fields{{"n", int64_t{3}},
             {"d", 3.0},
             {"t", Timestamp{1700000000, 5000}},
             {"s", std::string("é\"\\")},
             {"a", backend::Array{1, "x", backend::Null{}}},
             {"m", Map{{"$x", true}}}};
  // The cases are a change without a before document, one without an after document, and one with
  // both. The collections given here must equal those decode_changes derives from the paths.
  std::vector<Change> changes = {
      {"users/u1/songs/s1", "users/u1/songs", std::nullopt, Document{"users/u1/songs/s1", fields, 10, 20}},
      {"users/u1", "users", Document{"users/u1", {{"k", 1}}, 1, 2}, std::nullopt},
      {"users/u2", "users", Document{"users/u2", {}, 1, 2}, Document{"users/u2", fields, 1, 30}},
  };
  auto back = decode_changes(encode_changes(changes));
  ASSERT_TRUE(back.ok()) << back.status().message;
  ASSERT_EQ(back->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Change& a = changes[i];
    const Change& b = back.value()[i];
    EXPECT_EQ(b.path, a.path);
    EXPECT_EQ(b.collection, a.collection);
    ASSERT_EQ(b.before.has_value(), a.before.has_value()) << i;
    ASSERT_EQ(b.after.has_value(), a.after.has_value()) << i;
    for (auto [x, y] : {std::pair{&a.before, &b.before}, std::pair{&a.after, &b.after}}) {
      if (!*x) continue;
      EXPECT_EQ((*y)->path, (*x)->path);
      EXPECT_EQ((*y)->create_time_us, (*x)->create_time_us);
      EXPECT_EQ((*y)->update_time_us, (*x)->update_time_us);
      // Value's operator== treats 1 and 1.0 as equal, so the value kinds are checked separately
      // below.
      EXPECT_TRUE(backend::Value((*y)->fields) == backend::Value((*x)->fields)) << i;
    }
  }
  // The integer stays an integer and the double a double.
  const Map& f = back.value()[0].after->fields;
  EXPECT_TRUE(std::holds_alternative<int64_t>(f.at("n").v));
  EXPECT_TRUE(std::holds_alternative<double>(f.at("d").v));
}

TEST(PostgresChangeCodec, DamagedEntriesAreInternalErrors) {
  // Each input breaks one rule: empty text, unfinished JSON, an object instead of an array, a
  // non-object item, a non-string path, a document lacking "c" and "u", a string time, and a field
  // map that map_from_json refuses.
  for (const char* bad : {"", "{", "{}", "[1]", "[{\"p\":1}]", "[{\"p\":\"a/b\",\"a\":{\"f\":{}}}]",
                          "[{\"p\":\"a/b\",\"a\":{\"f\":{},\"c\":\"x\",\"u\":2}}]",
                          "[{\"p\":\"a/b\",\"a\":{\"f\":{\"m\":{\"$bad\":1}},\"c\":1,\"u\":2}}]"}) {
    auto r = decode_changes(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.status().code, backend::Code::kInternal) << bad;
  }
}

}  // namespace
}  // namespace uvo::postgres
