/*
 * Maps a request path to a file under a web root and picks the file's media type.
 * resolve_static_file rejects NUL bytes, backslashes and any ".." segment. It then tries the exact
 * path, the path plus ".html" and the path's "index.html", in that order. It keeps the first
 * regular file whose canonical form stays under the root, so a symlink leading outside is refused.
 * answer_static_request falls back to "404.html" with status 404, but only for non-API paths.
 */
#include "static_files.h"

#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace uvo::backend {
namespace {

bool inside(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(candidate, ec);
  if (ec) return false;
  fs::path real_root = fs::weakly_canonical(root, ec);
  if (ec) return false;
  auto r = real_root.string();
  auto c = real.string();
  // A prefix match alone would accept "/srv/web2" under "/srv/web", so the next character must be
  // '/'.
  return c == r || (c.size() > r.size() && c.compare(0, r.size(), r) == 0 && c[r.size()] == '/');
}

bool regular_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::optional<std::string> resolve_static_file(const std::string& root, const std::string& path) {
  if (root.empty() || path.empty() || path[0] != '/') return std::nullopt;
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return std::nullopt;
  // Refuse any ".." segment outright.
  size_t start = 1;
  // Using start <= size means the last segment is always visited; for "/a/.." the loop checks "a"
  // at 1..2, then ".." at 3..5, and returns nullopt.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  fs::path base(root);
  // Trailing slashes are then removed, so "/docs/" tries docs, docs.html and docs/index.html,
  // while "/" becomes empty and only index.html is tried.
  std::string rel = path.substr(1);
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  std::vector<fs::path> candidates;
  if (!rel.empty()) {
    candidates.push_back(base / rel);
    candidates.push_back(base / (rel + ".html"));
    candidates.push_back(base / rel / "index.html");
  } else {
    candidates.push_back(base / "index.html");
  }
  for (auto& c : candidates) {
    // Candidates are tried in order, so an exact file wins over its ".html" and "index.html"
    // variants.
    if (regular_file(c) && inside(base, c)) return c.string();
  }
  return std::nullopt;
}

bool is_api_path(const std::string& path) {
  for (const char* prefix : {"/v1/", "/__/"}) {
    if (path.rfind(prefix, 0) == 0) return true;
  }
  // The bare "/v1" and "/__" also count as API paths, but "/v1x" does not.
  return path == "/v1" || path == "/__";
}

std::optional<StaticAnswer> answer_static_request(const std::string& root, const std::string& path) {
  if (auto file = resolve_static_file(root, path)) return StaticAnswer{*file, 200};
  // An API path or an empty root gets no HTML 404 page, so the caller answers with JSON instead.
  if (root.empty() || is_api_path(path)) return std::nullopt;
  if (auto page = resolve_static_file(root, "/404.html")) return StaticAnswer{*page, 404};
  return std::nullopt;
}

std::string content_type_for(const std::string& file_name) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".webmanifest", "application/manifest+json"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".xml", "application/xml"},
  };
  auto ext = fs::path(file_name).extension().string();
  // The extension is lowercased, so "LOGO.PNG" maps like "logo.png"; an unknown or missing
  // extension gives application/octet-stream.
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

}  // namespace uvo::backend
