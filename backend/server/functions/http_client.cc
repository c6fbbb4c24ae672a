/*
 * Sends outgoing HTTP GET and JSON POST requests through libcurl, and percent-encodes query
 * values. http_get and http_post_json only choose the headers and whether a body is sent; both go
 * through perform. perform sets up one easy handle per call, collects the answer body into an
 * HttpAnswer through collect, and turns any transfer failure into an unavailable error. libcurl's
 * global setup runs once per process, before the first handle is made.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace uvo::functions {
namespace {

// Cap on the answer body of 8 MiB; a larger answer ends the request with an error instead of
// growing memory.
constexpr size_t kMaxAnswer = 8 * 1024 * 1024;

void init_once() {
  static std::once_flag once;
  // call_once makes the global init run exactly once, even when several threads send their first
  // request at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  // Returning a count other than size * count makes libcurl stop the transfer, so perform reports
  // an unavailable error rather than a cut body.
  if (out->size() + size * count > kMaxAnswer) return 0;  // aborts the transfer
  out->append(data, size * count);
  return size * count;
}

backend::Result<HttpAnswer> perform(const std::string& url, const std::string* post_body,
                                    const std::vector<std::string>& headers, long timeout_ms) {
  init_once();
  CURL* curl = curl_easy_init();
  if (!curl) return backend::error(backend::Code::kInternal, "Could not start an HTTP request.");
  HttpAnswer answer;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for timeouts, which matters when requests run on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  // At most 3 redirects are followed; the timeout above covers the whole chain.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "uvo-backend/1");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (post_body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }
  // libcurl refers to the header list and the posted body rather than copying them, so both must
  // stay alive until this call returns; the list is freed only afterwards.
  CURLcode rc = curl_easy_perform(curl);
  // The status is read only after a completed transfer; any HTTP status, even 404 or 500, is
  // returned as a successful answer.
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return backend::error(backend::Code::kUnavailable, curl_easy_strerror(rc));
  return answer;
}

}  // namespace

backend::Result<HttpAnswer> http_get(const std::string& url, long timeout_ms) {
  return perform(url, nullptr, {"Accept: application/json"}, timeout_ms);
}

backend::Result<HttpAnswer> http_post_json(const std::string& url, const std::string& body,
                                           const std::vector<std::string>& headers, long timeout_ms) {
  std::vector<std::string> all = {"Content-Type: application/json", "Accept: application/json"};
  all.insert(all.end(), headers.begin(), headers.end());
  return perform(url, &body, all, timeout_ms);
}

std::string url_encode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half of the byte, then low half: a space (0x20) becomes "%20", and each byte of a
      // multi-byte UTF-8 character is encoded on its own.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace uvo::functions
