#pragma once
// Serves the hosted web app from a folder with the shell's lookup rules.
#include <optional>
#include <string>

namespace uvo::backend {

// The file for a request path under `root`: the exact path, then + ".html", then + "/index.html",
// then the root's "/index.html" for "/"; nullopt (404) otherwise. Never leaves `root` ("..", symlinks
// out, NUL bytes are refused). `path` is the decoded path without the query.
std::optional<std::string> resolve_static_file(const std::string& root, const std::string& path);

// True for the server's own paths ("/v1/…", "/__/…"), which answer JSON errors, never web pages.
bool is_api_path(const std::string& path);

// What a GET of a web path answers from `root`: the file with status 200, or, for a web path that has
// no file, the export's not-found page ("404.html") with status 404. nullopt for API paths without a
// file and when the root has no not-found page (the caller answers its JSON 404).
struct StaticAnswer {
  std::string file;
  unsigned status = 200;
};
std::optional<StaticAnswer> answer_static_request(const std::string& root, const std::string& path);

// The media type for a file name by its extension.
std::string content_type_for(const std::string& file_name);

}  // namespace uvo::backend
