#pragma once
// The path operations behind the "plugin:path|…" commands (POSIX paths).
#include <string>
#include <vector>

#include "uvo/shell/result.h"

namespace uvo::shell::path_ops {

// Joins the parts (an absolute part restarts the path) and normalises the result.
std::string join(const std::vector<std::string>& parts);
// Removes "." and "name/.." parts and duplicate separators; "" becomes ".".
std::string normalize(const std::string& path);
// Joins the parts onto the working directory and normalises: always an absolute path.
std::string resolve(const std::vector<std::string>& parts);
// The folder part; an error when there is none.
Result<std::string> dirname(const std::string& path);
// The extension without its dot; an error when there is none.
Result<std::string> extname(const std::string& path);
// The last part, with `ext` removed from its end when given and present; an error when there is none.
Result<std::string> basename(const std::string& path, const std::string& ext = {});
// True for an absolute path.
bool is_absolute(const std::string& path);
// The folder of a base directory by its number (1 Audio … 23 Template), for the application
// `identifier`; `sub` is joined onto it when not empty. An error for an unknown number or an
// unavailable folder.
Result<std::string> resolve_directory(int directory, const std::string& identifier, const std::string& sub = {});

}  // namespace uvo::shell::path_ops
