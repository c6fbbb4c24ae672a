/*
 * Maps a file path to a MIME type by looking up its last extension, case-insensitively, in a fixed
 * table, and falls back to application/octet-stream. It also decides from a content type whether a
 * resource holds up first paint, which is true only for HTML and CSS, ignoring any parameters
 * after ';'.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "uvo/shell/assets.h"

namespace uvo::shell {

std::string content_type_for(std::string_view path) {
  // The lookup is a linear scan. The declared size of 28 must be raised when an entry is added, or
  // the initializer will not compile.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTypes = {{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"txt", "text/x-component"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"icns", "image/icns"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"mp4", "video/mp4"},
      {"wasm", "application/wasm"},
      {"xml", "application/xml"},
  }};
  // Only the last path segment is searched for a dot, so "dir.v2/readme" gives octet-stream rather
  // than treating "v2/readme" as an extension.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension is whatever follows the last dot, lowercased. For example, "Photo.JPG" becomes
  // "jpg", which maps to image/jpeg, and "a.tar.gz" looks up "gz".
  std::string ext(name.substr(dot + 1));
  // Casting to unsigned char keeps tolower defined for bytes above 127.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

bool holds_up_first_paint(std::string_view content_type) {
  // With no ';', find returns npos and substr keeps the whole string. "text/css; charset=utf-8"
  // becomes "text/css", giving true.
  auto essence = content_type.substr(0, content_type.find(';'));
  return essence == "text/html" || essence == "text/css";
}

}  // namespace uvo::shell
