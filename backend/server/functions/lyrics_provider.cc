/*
 * Fetches plain lyrics from an HTTP lyrics service. When an artist is given it first asks the
 * exact-match endpoint; if that gives a 404 or no lyrics, it falls back to the search endpoint and
 * takes the first result that has lyrics. get_json turns each answer into parsed JSON and reports
 * a 404 through a flag rather than as an error, and plain_lyrics pulls the text out of one record.
 */
#include "lyrics_provider.h"

#include <boost/json.hpp>

#include "uvo/backend/http_client.h"
#include "uvo/backend/text_escapes.h"

namespace uvo::functions {

using backend::Code;
using backend::error;
using backend::http_get;

namespace {

const char* kProviderFailed = "The lyrics service is not responding right now. Please try again in a little while.";

// The non-empty `plainLyrics` of one record, if any.
std::optional<std::string> plain_lyrics(const boost::json::value& record) {
  const auto* o = record.if_object();
  if (!o) return std::nullopt;
  const auto* lyrics = o->if_contains("plainLyrics");
  // An empty plainLyrics counts as no lyrics, so the search loop moves on to the next record.
  if (!lyrics || !lyrics->is_string() || lyrics->get_string().empty()) return std::nullopt;
  return std::string(lyrics->get_string());
}

backend::Result<boost::json::value> get_json(const std::string& url, long timeout_ms, bool* not_found) {
  auto answer = http_get(url, timeout_ms);
  // Transport failures, statuses other than 200 and 404, and unparsable bodies all give the same
  // unavailable error, and provider_lyrics returns it at once without trying the other endpoint.
  if (!answer.ok()) return error(Code::kUnavailable, kProviderFailed);
  if (answer->status == 404) {
    *not_found = true;
    return boost::json::value();
  }
  if (answer->status != 200) return error(Code::kUnavailable, kProviderFailed);
  boost::system::error_code ec;
  auto json = boost::json::parse(answer->body, ec);
  if (ec) return error(Code::kUnavailable, kProviderFailed);
  return json;
}

}  // namespace

backend::Result<std::optional<std::string>> provider_lyrics(const std::string& base_url, const std::string& title,
                                                            const std::string& artist, long timeout_ms) {
  std::string base = base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string query = "track_name=" + backend::percent_encode(title);
  if (!artist.empty()) query += "&artist_name=" + backend::percent_encode(artist);

  // An exact match first (it needs the artist), then the best search result.
  if (!artist.empty()) {
    bool not_found = false;
    auto exact = get_json(base + "/api/get?" + query, timeout_ms, &not_found);
    if (!exact.ok()) return exact.status();
    if (!not_found) {
      if (auto lyrics = plain_lyrics(exact.value())) return std::optional<std::string>(*lyrics);
    }
  }
  bool not_found = false;
  auto search = get_json(base + "/api/search?" + query, timeout_ms, &not_found);
  if (!search.ok()) return search.status();
  if (not_found || !search->is_array()) return std::optional<std::string>();
  for (const auto& record : search->get_array()) {
    if (auto lyrics = plain_lyrics(record)) return std::optional<std::string>(*lyrics);
  }
  return std::optional<std::string>();
}

}  // namespace uvo::functions
