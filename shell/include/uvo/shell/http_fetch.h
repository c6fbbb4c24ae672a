#pragma once
// The updater's HTTP client (libcurl): the manifest request and the archive download with progress.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "uvo/shell/result.h"

namespace uvo::shell {

// True when the updater may fetch `url`: an "https://" address, or "http://" to a loopback host
// (127.0.0.0/8, ::1, localhost), which only tests and local release servers use.
Status check_update_address(std::string_view url);

// A finished HTTP exchange.
struct HttpResponse {
  long status = 0;
  std::string body;
};

// GETs `url` (redirects followed, https/http only), keeping at most `max_bytes` of body; an error for
// network failures and oversized bodies, not for HTTP error statuses.
Result<HttpResponse> http_get(const std::string& url, std::size_t max_bytes);

// What a download reports, in this order: `started` once before the first bytes (with the total size
// when the server gives one), `chunk` after every received chunk. Called on the downloading thread.
struct DownloadObserver {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
};

// Downloads `url` into memory; an error for network failures, a status outside 200–299, a body larger
// than `max_bytes`, or a transfer that ends before the announced length.
Result<std::string> http_download(const std::string& url, std::size_t max_bytes, const DownloadObserver& observer);

}  // namespace uvo::shell
