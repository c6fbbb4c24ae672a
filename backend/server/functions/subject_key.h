#pragma once
// The form of a song title (or other subject) that once-per-subject coin awards are keyed on.
#include <string>

namespace uvo::functions {

// Unicode NFKC with case folding (which also drops zero-width and other invisible characters), every
// run of blanks made one space, trimmed. Titles that differ only in look-alike compatibility forms,
// case, invisible characters or spacing give the same key. Invalid UTF-8 is replaced, never refused.
std::string subject_key(const std::string& subject);

}  // namespace uvo::functions
