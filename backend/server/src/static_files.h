#pragma once
// Serves the hosted web app from a folder with the shell's lookup rules.
#include <optional>
#include <string>

namespace uvo::backend {

// The file for a request path under `root`: the exact path, then + ".html", then + "/index.html",
// then the root's "/index.html" for "/"; nullopt (404) otherwise. Never leaves `root` ("..", symlinks
// out, NUL bytes are refused). `path` is the decoded path without the query.
std::optional<std::string> resolve_static_file(const std::string& root, const std::string& path);

// The media type for a file name by its extension.
std::string content_type_for(const std::string& file_name);

}  // namespace uvo::backend
