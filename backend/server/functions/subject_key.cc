/*
 * Builds the comparison key of a subject in two steps: ICU NFKC case folding, then a pass that
 * turns each run of Unicode white space into one space and drops blanks at both ends.
 */
#include "subject_key.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace uvo::functions {

std::string subject_key(const std::string& subject) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc_cf = icu::Normalizer2::getNFKCCasefoldInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(subject);
  // If the normalizer is unavailable or normalizing fails, the unfolded text is used, so a key is
  // still produced.
  icu::UnicodeString folded = U_SUCCESS(status) ? nfkc_cf->normalize(text, status) : text;
  if (U_FAILURE(status)) folded = text;
  // Blanks of every kind become single spaces; the ends are trimmed.
  icu::UnicodeString out;
  bool pending_space = false;
  for (int32_t i = 0; i < folded.length();) {
    UChar32 c = folded.char32At(i);
    i += U16_LENGTH(c);
    if (u_isUWhiteSpace(c)) {
      // A space is owed only after some output, so leading blanks vanish and a trailing run is
      // never written.
      pending_space = !out.isEmpty();
      continue;
    }
    if (pending_space) out.append(static_cast<UChar>(' '));
    pending_space = false;
    out.append(c);
  }
  std::string key;
  out.toUTF8String(key);
  return key;
}

}  // namespace uvo::functions
