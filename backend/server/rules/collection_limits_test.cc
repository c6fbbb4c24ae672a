/*
 * Checks that document_limit caps only a users/<uid>/songs collection at 1000, giving 0 for an
 * empty uid, deeper paths, other collections and other top levels.
 */
#include <gtest/gtest.h>

#include "uvo/rules/access_rules.h"

namespace uvo::rules {
namespace {

TEST(DocumentLimit, OnlyAStudentsSongsAreCapped) {
  struct Case {
    const char* collection;
    int64_t limit;
  };
  const Case cases[] = {
      {"users/u1/songs", 1000},
      {"users/u1/notes", 0},
      {"users/u1/noteLabels", 0},
      {"users", 0},
      {"users//songs", 0},
      {"users/u1/songs/s1/x", 0},
      {"songs", 0},
      {"teachers/u1/songs", 0},
      {"activityLog", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(document_limit(c.collection), c.limit) << c.collection;
}

}  // namespace
}  // namespace uvo::rules
