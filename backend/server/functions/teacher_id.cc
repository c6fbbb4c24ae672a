/*
 * Checks a typed Teacher ID after trimming and upper-casing it, accepting only the fixed prefix
 * followed by one to seven ASCII letters or digits.
 */
#include "teacher_id.h"

#include <cctype>

#include "request_args.h"

namespace uvo::functions {

std::optional<std::string> normalize_teacher_id(const std::string& typed) {
  static const std::string kPrefix = "UVO-TCHR-";
  std::string id = trim(typed);
  for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The prefix is nine characters, so the accepted length is 10 to 16.
  if (id.size() <= kPrefix.size() || id.size() > kPrefix.size() + 7 || id.compare(0, kPrefix.size(), kPrefix) != 0) {
    return std::nullopt;
  }
  for (size_t i = kPrefix.size(); i < id.size(); ++i) {
    char c = id[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
  }
  return id;
}

}  // namespace uvo::functions
