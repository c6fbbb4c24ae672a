/*
 * Fetches update data over HTTP with libcurl. check_update_address admits only https addresses, or
 * http to a loopback host. http_get buffers a whole response up to a byte limit and returns it
 * with any status. http_download refuses non-2xx statuses before storing any body bytes and
 * reports progress to an observer. Both build their handle with new_handle, which starts libcurl
 * once per process and sets the shared protocol, redirect, timeout and user-agent options.
 */
#include "uvo/shell/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace uvo::shell {
namespace {

// curl_global_init is not thread-safe, so std::call_once runs it exactly once, even when several
// threads start requests together.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlHandle new_handle(const std::string& url) {
  init_curl();
  CurlHandle h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) return h;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  // The first request may use http or https, but redirects may only go to https, and at most 5 of
  // them are followed.
  curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h.get(), CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, which matters when requests run on threads
  // other than the main one.
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer (under 1 byte/s for a minute) fails rather than hanging for ever.
  curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(h.get(), CURLOPT_USERAGENT, "uvo-studio-updater");
  return h;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  return host.substr(0, 4) == "127.";
}

}  // namespace

Status check_update_address(std::string_view url) {
  init_curl();
  CURLU* u = curl_url();
  std::string text(url);
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, text.c_str(), 0);
  char* scheme = nullptr;
  char* host = nullptr;
  if (rc == CURLUE_OK) rc = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
  if (rc == CURLUE_OK) rc = curl_url_get(u, CURLUPART_HOST, &host, 0);
  Status st = Status::success();
  // scheme and host are read only when every earlier step succeeded, so on the else branch neither
  // is null.
  if (rc != CURLUE_OK) {
    st = Status::error("invalid update address \"" + text + "\"");
  } else if (std::string_view(scheme) != "https" && !(std::string_view(scheme) == "http" && is_loopback_host(host))) {
    st = Status::error("refusing the update address \"" + text + "\": only https:// addresses are allowed");
  }
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  return st;
}

Result<HttpResponse> http_get(const std::string& url, std::size_t max_bytes) {
  using R = Result<HttpResponse>;
  auto h = new_handle(url);
  if (!h) return R::error("could not start an HTTP request");
  struct Sink {
    std::string body;
    std::size_t max;
    bool too_large = false;
  } sink{{}, max_bytes};
  // Unlike http_download, the whole request here is limited to 120 seconds, on top of the stall
  // limit.
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(
      h.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* user) -> size_t {
        auto* s = static_cast<Sink*>(user);
        // Returning fewer bytes than given makes curl abort with a write error. too_large is
        // checked first, so the size limit is reported rather than that error. libcurl always
        // passes size 1, so n is the byte count.
        if (s->body.size() + n > s->max) {
          s->too_large = true;
          return 0;
        }
        s->body.append(data, n);
        return n;
      });
  CURLcode rc = curl_easy_perform(h.get());
  if (sink.too_large) return R::error("the update response is larger than " + std::to_string(max_bytes) + " bytes");
  if (rc != CURLE_OK)
    return R::error(std::string("error sending request for url (") + url + "): " + curl_easy_strerror(rc));
  HttpResponse response;
  // Non-2xx statuses are not errors here; the caller reads response.status.
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

Result<std::string> http_download(const std::string& url, std::size_t max_bytes, const DownloadObserver& observer) {
  using R = Result<std::string>;
  auto h = new_handle(url);
  if (!h) return R::error("could not start an HTTP request");
  struct Sink {
    CURL* handle;
    const DownloadObserver* observer;
    std::string body;
    std::size_t max;
    bool started = false;
    long bad_status = 0;
    bool too_large = false;
  } sink{h.get(), &observer, {}, max_bytes};
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(
      h.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* user) -> size_t {
        auto* s = static_cast<Sink*>(user);
        // The status is checked on the first chunk, so an error page's body is never stored or
        // reported as progress.
        if (!s->started) {
          long status = 0;
          curl_easy_getinfo(s->handle, CURLINFO_RESPONSE_CODE, &status);
          if (status < 200 || status > 299) {
            s->bad_status = status;
            return 0;
          }
          // Stays -1 when the server sent no length, which reaches the observer as nullopt.
          curl_off_t length = -1;
          curl_easy_getinfo(s->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
          s->started = true;
          if (s->observer->started) {
            s->observer->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                             : std::nullopt);
          }
        }
        if (s->body.size() + n > s->max) {
          s->too_large = true;
          return 0;
        }
        s->body.append(data, n);
        if (s->observer->chunk) s->observer->chunk(n);
        return n;
      });
  CURLcode rc = curl_easy_perform(h.get());
  long status = 0;
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
  // bad_status covers a transfer aborted on its first chunk; the second test covers a non-2xx
  // response with no body, where the write callback never ran.
  if (sink.bad_status != 0 || (rc == CURLE_OK && (status < 200 || status > 299))) {
    return R::error("the update download failed: the server answered with status " +
                    std::to_string(sink.bad_status != 0 ? sink.bad_status : status));
  }
  if (sink.too_large) return R::error("the update archive is larger than " + std::to_string(max_bytes) + " bytes");
  if (rc != CURLE_OK) return R::error(std::string("the update download failed: ") + curl_easy_strerror(rc));
  if (!sink.started && observer.started) {
    // An empty body: no chunk arrived, but the download still started.
    curl_off_t length = -1;
    curl_easy_getinfo(h.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    observer.started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
  }
  return std::move(sink.body);
}

}  // namespace uvo::shell
