/*
 * Serves embedded, Brotli-compressed files from a table sorted by path. resolve maps a request
 * path to an existing key through a fixed fallback order, and find_exact looks keys up by binary
 * search. load decompresses the chosen entry and pairs the body with the content type of its key.
 */
#include "uvo/shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace uvo::shell {

const AssetEntry* AssetTable::find_exact(std::string_view path) const {
  // lower_bound needs entries_ sorted by path in byte order; with an unsorted table, lookups can
  // miss keys that are present.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  if (it != entries_.end() && std::string_view(it->path) == path) return &*it;
  return nullptr;
}

std::optional<std::string> AssetTable::resolve(std::string_view request_path) const {
  // The query and fragment are cut off first, then a leading slash is added if missing, so ""
  // becomes "/" and "dashboard?tab=1" becomes "/dashboard".
  std::string path(request_path.substr(0, request_path.find_first_of("?#")));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // For "/dashboard/", trimmed is "/dashboard" and the tries are "/dashboard/", "/dashboard.html",
  // "/dashboard/index.html", then the root "/index.html"; the first that exists wins.
  const std::array<std::string, 4> candidates = {
      path,
      trimmed + ".html",
      (trimmed == "/" ? std::string() : trimmed) + "/index.html",
      "/index.html",
  };
  for (const auto& candidate : candidates) {
    if (find_exact(candidate) != nullptr) return candidate;
  }
  return std::nullopt;
}

Result<Asset> AssetTable::load(std::string_view request_path) const {
  auto key = resolve(request_path);
  if (!key) return Result<Asset>::error("not found");
  const AssetEntry* entry = find_exact(*key);
  // entry cannot be null here, because resolve only returns keys that find_exact has already
  // found.
  auto body = brotli_decompress(entry->data, entry->size, entry->original_size);
  if (!body.ok()) return Result<Asset>::error(*key + ": " + body.error_message());
  return Asset{*key, content_type_for(*key), std::move(body.value())};
}

std::size_t AssetTable::compressed_bytes() const {
  std::size_t total = 0;
  for (const auto& e : entries_) total += e.size;
  return total;
}

Result<std::string> brotli_decompress(const std::uint8_t* data, std::size_t size, std::size_t original_size) {
  std::string out(original_size, '\0');
  std::size_t decoded = original_size;
  auto rc = BrotliDecoderDecompress(size, data, &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  // A short output also counts as corrupt: the decoded length must equal the original size
  // recorded for the entry.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != original_size) {
    return Result<std::string>::error("corrupt embedded asset");
  }
  return out;
}

}  // namespace uvo::shell
