/*
 * Runs one blocking HTTP request through libcurl's easy interface, using a fresh handle per call.
 * Protocols, timeouts, redirects, headers and an optional POST body all come from OutgoingRequest,
 * and the answer body is collected in memory up to a size cap. http_get and http_post_json fill in
 * common JSON headers and hand off to http_fetch.
 */
#include "uvo/backend/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace uvo::backend {
namespace {

void init_once() {
  static std::once_flag once;
  // call_once makes sure libcurl's global setup runs a single time, before the first handle, even
  // when threads race.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t max;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  // Returning a count other than the bytes given makes libcurl end with a write error, so an
  // oversized answer fails with kUnavailable rather than arriving truncated.
  if (sink->body->size() + size * count > sink->max) return 0;  // aborts the transfer
  sink->body->append(data, size * count);
  return size * count;
}

}  // namespace

Result<HttpAnswer> http_fetch(const OutgoingRequest& request) {
  init_once();
  CURL* curl = curl_easy_init();
  if (!curl) return error(Code::kInternal, "Could not start an HTTP request.");
  HttpAnswer answer;
  Sink sink{&answer.body, request.max_answer};
  curl_slist* list = nullptr;
  for (const auto& h : request.headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  // Stops libcurl from using signals for its timeouts, which matters in a multithreaded process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeout_ms);
  if (request.follow_redirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  }
  if (request.send_user_agent) curl_easy_setopt(curl, CURLOPT_USERAGENT, "uvo-backend/1");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (request.post_body) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.post_body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_body->size()));
  }
  CURLcode rc = curl_easy_perform(curl);
  // The status is read only after a successful transfer; on failure the answer is discarded
  // anyway.
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return error(Code::kUnavailable, curl_easy_strerror(rc));
  return answer;
}

Result<HttpAnswer> http_get(const std::string& url, long timeout_ms) {
  OutgoingRequest request;
  request.url = url;
  request.headers = {"Accept: application/json"};
  request.timeout_ms = timeout_ms;
  return http_fetch(request);
}

Result<HttpAnswer> http_post_json(const std::string& url, const std::string& body,
                                  const std::vector<std::string>& headers, long timeout_ms) {
  OutgoingRequest request;
  request.url = url;
  // post_body points at the caller's body, which stays alive because http_fetch finishes before
  // this function returns.
  request.post_body = &body;
  request.headers = {"Content-Type: application/json", "Accept: application/json"};
  request.headers.insert(request.headers.end(), headers.begin(), headers.end());
  request.timeout_ms = timeout_ms;
  return http_fetch(request);
}

}  // namespace uvo::backend
