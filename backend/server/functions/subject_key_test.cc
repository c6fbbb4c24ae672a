/*
 * Checks that subject_key gives one key for titles that differ only in case, spacing, invisible
 * characters or compatibility forms. It also checks that distinct titles stay apart, all-blank
 * input gives an empty key, and invalid UTF-8 still gives a key.
 */
#include "subject_key.h"

#include <gtest/gtest.h>

namespace uvo::functions {
namespace {

TEST(SubjectKey, TitlesThatLookTheSameShareOneKey) {
  struct Case {
    const char* what;
    const char* typed;
  };
  const Case same_as_plain[] = {
      {"plain", "Clair de Lune"},
      {"case", "CLAIR DE LUNE"},
      {"blanks around and between", "  Clair \t de   Lune \n"},
      {"no-break and ideographic spaces",
       "Clair\xC2\xA0"
       "de\xE3\x80\x80Lune"},
      {"zero-width space and joiner", "Clair\xE2\x80\x8B de Lu\xE2\x80\x8Dne"},
      {"byte order mark and soft hyphen",
       "\xEF\xBB\xBF"
       "Clair de Lu\xC2\xADne"},
      {"full-width letters", "\xEF\xBC\xA3lair de Lune"},
  };
  for (const auto& c : same_as_plain) EXPECT_EQ(subject_key(c.typed), "clair de lune") << c.what;
  EXPECT_EQ(subject_key("\xEF\xAC\x81nal"), "final") << "a ligature";
  EXPECT_NE(subject_key("Clair de Lune"), subject_key("Clair de Lune 2")) << "different titles stay different";
  EXPECT_EQ(subject_key("   "), "");
  // Invalid bytes are replaced rather than refused, so the key is not empty.
  EXPECT_FALSE(subject_key("bad \xFF utf-8").empty());
}

}  // namespace
}  // namespace uvo::functions
