// How many documents a collection may hold through client creates.
#include "path_segments.h"
#include "uvo/rules/access_rules.h"

namespace uvo::rules {

int64_t document_limit(std::string_view collection_path) {
  auto s = split_path(collection_path);
  if (s.size() == 3 && s[0] == "users" && !s[1].empty() && s[2] == "songs") return 1000;
  return 0;
}

}  // namespace uvo::rules
