/*
 * Table test of normalize_teacher_id. Blanks and lower case are normalized. A bare prefix, an
 * eight-character suffix, other characters, a missing prefix, empty input and non-ASCII bytes are
 * all refused.
 */
#include "teacher_id.h"

#include <gtest/gtest.h>

namespace uvo::functions {
namespace {

struct Case {
  const char* typed;
  const char* expected;  // nullptr = refused
};

TEST(TeacherId, NormalizesOrRefuses) {
  // The one- and seven-character suffixes are the two accepted length limits.
  const Case cases[] = {
      {"UVO-TCHR-AB12CD3", "UVO-TCHR-AB12CD3"},
      {"  UVO-TCHR-AB12CD3 \t", "UVO-TCHR-AB12CD3"},
      {"uvo-tchr-ab12cd3", "UVO-TCHR-AB12CD3"},
      {"UVO-TCHR-Z", "UVO-TCHR-Z"},
      {"UVO-TCHR-", nullptr},
      {"UVO-TCHR-ABCDEFGH", nullptr},
      {"UVO-TCHR-AB_12", nullptr},
      {"UVO-TCHR-AB 12", nullptr},
      {"TCHR-AB12", nullptr},
      {"", nullptr},
      {"UVO-TCHR-\xC3\x89T", nullptr},
  };
  for (const auto& c : cases) {
    auto got = normalize_teacher_id(c.typed);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.typed;
      EXPECT_EQ(*got, c.expected) << c.typed;
    } else {
      EXPECT_FALSE(got.has_value()) << c.typed;
    }
  }
}

}  // namespace
}  // namespace uvo::functions
