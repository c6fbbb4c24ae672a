/*
 * Escapes text for two contexts. `percent_encode` leaves only unreserved characters unencoded, for
 * use in a URL. `html_escape` replaces the five HTML-special characters with entities and copies
 * every other byte as is.
 */
#include "uvo/backend/text_escapes.h"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace uvo::backend {

std::string percent_encode(std::string_view text) { return boost::urls::encode(text, boost::urls::unreserved_chars); }

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace uvo::backend
