#pragma once
// Splitting a slash-separated document or file path into its segments, shared by the rule sets.
#include <string_view>
#include <vector>

namespace uvo::rules {

// The segments of `path` between slashes, empty ones included ("a//b" gives "a", "", "b").
inline std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

}  // namespace uvo::rules
