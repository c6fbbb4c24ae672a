/*
 * Looks up a URL query parameter by its percent-decoded name and returns its decoded value.
 */
#include "uvo/auth/query.h"

#include <boost/url/decode_view.hpp>
#include <boost/url/parse_query.hpp>

namespace uvo::auth {
namespace {

std::string decoded(boost::urls::pct_string_view v) {
  std::string out;
  for (char c : *v) out += c;  // the decode_view yields the decoded characters
  return out;
}

}  // namespace

std::optional<std::string> query_value(const backend::HttpRequest& req, const std::string& name) {
  auto params = boost::urls::parse_query(req.query);
  if (!params) return std::nullopt;
  for (auto p : *params) {
    // The first matching key wins. A key with no value gives an empty string, while an absent key
    // or an unparsable query gives nullopt.
    if (decoded(p.key) == name) return p.has_value ? decoded(p.value) : std::string();
  }
  return std::nullopt;
}

}  // namespace uvo::auth
