#pragma once
// The web UI's static export, embedded at build time: Brotli-compressed files keyed by absolute path.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "uvo/shell/result.h"

namespace uvo::shell {

// One embedded file: its absolute path inside the UI ("/index.html") and its Brotli-compressed bytes.
struct AssetEntry {
  const char* path;
  const std::uint8_t* data;
  std::size_t size;
  std::size_t original_size;
};

// A looked-up file ready to serve.
struct Asset {
  std::string path;          // the table key that matched
  std::string content_type;  // from the key's extension
  std::string body;          // decompressed bytes
};

// A read-only view over an embedded table, sorted by path (the generator sorts it).
class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The entry whose key is exactly `path`, or nullptr.
  const AssetEntry* find_exact(std::string_view path) const;

  // Resolves a request path: the query string and fragment are dropped, then the exact path, the path
  // + ".html", the path + "/index.html" and finally "/index.html" are tried in that order. Returns the
  // key that matched, or nothing when even the root page is missing.
  std::optional<std::string> resolve(std::string_view request_path) const;

  // Resolves and decompresses; an error when nothing matches ("not found") or the entry is corrupt.
  Result<Asset> load(std::string_view request_path) const;

  // Number of files in the table.
  std::size_t size() const { return entries_.size(); }
  // Sum of the compressed sizes, in bytes.
  std::size_t compressed_bytes() const;
  // The entries, sorted by path.
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// The content type served for `path`, chosen by its extension (".txt" navigation payloads are
// "text/x-component"); "application/octet-stream" when the extension is unknown.
std::string content_type_for(std::string_view path);

// Whether a page's first picture waits for a file of this content type: the page itself and its style
// sheets. Scripts, payloads, images, fonts and the rest do not hold it up.
bool holds_up_first_paint(std::string_view content_type);

// Decompresses a Brotli stream of known original size; an error on corrupt input.
Result<std::string> brotli_decompress(const std::uint8_t* data, std::size_t size, std::size_t original_size);

// The table generated from the static export at build time.
const AssetTable& embedded_assets();

}  // namespace uvo::shell
