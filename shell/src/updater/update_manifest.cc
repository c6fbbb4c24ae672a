/*
 * Reads an updater's JSON release manifest, along with the version and date strings it carries.
 * parse_release_manifest checks the top-level fields and validates pub_date with check_rfc3339. It
 * keeps the parsed JSON in raw. Once a caller has found the offered version newer, using
 * parse_semantic_version and compare_versions, pick_release_download reads the url and signature
 * for one target from that raw JSON. Versions follow semver precedence: numeric core first, then
 * the pre-release compared identifier by identifier, with build metadata ignored.
 */
#include "uvo/shell/update_manifest.h"

#include <boost/json.hpp>

#include <cctype>
#include <charconv>
#include <vector>

namespace uvo::shell {
namespace json = boost::json;
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A numeric core part: digits without a leading zero (except "0" itself).
bool parse_number(std::string_view s, unsigned long long& out) {
  // "0" passes but "01" does not. from_chars reports values beyond unsigned long long as out of
  // range, which also fails.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Empty parts are kept: "a..b" gives {"a", "", "b"} and "" gives {""}, so callers can refuse empty
// identifiers.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) break;
    s.remove_prefix(at + 1);
  }
  return parts;
}

// Identifiers of a pre-release or build part: non-empty, [0-9A-Za-z-] only.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (auto id : split(s, '.')) {
    if (id.empty()) return false;
    for (char c : id) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    // Only pre-release numbers refuse leading zeros: "1.2.3-01" fails while build "+001" passes.
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

int compare_identifier(std::string_view a, std::string_view b) {
  bool an = all_digits(a);
  bool bn = all_digits(b);
  if (an && bn) {
    // Pre-release numbers have no leading zeros, so the longer digit string is the larger number.
    // "2" sorts before "11" by length, and equal lengths compare by character. No conversion is
    // needed, so long digit runs cannot overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // "1" sorts before "alpha".
  if (an != bn) return an ? -1 : 1;  // numeric identifiers sort before alphanumeric ones
  // Alphanumeric identifiers compare by byte value, so "rc" sorts after "beta".
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool read_digits(std::string_view s, std::size_t at, std::size_t count, int& out) {
  // Exactly count digits must be there; a short string or any non-digit fails, so "+2:00" fails
  // when two offset digits are read.
  if (at + count > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month must already be in 1 to 12, which check_rfc3339 tests before calling. 2024 is a leap
  // year (divisible by 4, not by 100), so its February has 29 days.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An optional text field: absent or null is nothing; another type is an error.
Result<std::optional<std::string>> optional_text(const json::object& obj, std::string_view key) {
  using R = Result<std::optional<std::string>>;
  const auto* v = obj.if_contains(key);
  // Null reads like absent, so "notes": null means no notes.
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return R::error("invalid type for `" + std::string(key) + "`: expected a string");
  return std::optional<std::string>(std::string(v->get_string()));
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  using R = Result<SemanticVersion>;
  std::string_view s = text;
  // Only one leading v or V is dropped, so "vv1.2.3" fails on the core.
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  SemanticVersion v;
  // Build metadata is split off first, at the first '+', because a '-' inside it must not start a
  // pre-release. The pre-release then runs from the first remaining '-', so "1.0.0-a-b" has the
  // pre-release "a-b".
  if (std::size_t plus = s.find('+'); plus != std::string_view::npos) {
    v.build = std::string(s.substr(plus + 1));
    if (!valid_identifiers(v.build, false))
      return R::error("invalid build metadata in version \"" + std::string(text) + "\"");
    s = s.substr(0, plus);
  }
  if (std::size_t dash = s.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(s.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) {
      return R::error("invalid pre-release in version \"" + std::string(text) + "\"");
    }
    s = s.substr(0, dash);
  }
  // Exactly three numbers are required; spaces are not trimmed and make a part non-numeric.
  auto core = split(s, '.');
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch)) {
    return R::error("\"" + std::string(text) + "\" is not a semantic version");
  }
  return v;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A pre-release sorts before its release.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  auto pa = split(a.pre_release, '.');
  auto pb = split(b.pre_release, '.');
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    if (int c = compare_identifier(pa[i], pb[i]); c != 0) return c;
  }
  if (pa.size() == pb.size()) return 0;
  // When the shared identifiers are equal, fewer identifiers sort first: "alpha" comes before
  // "alpha.1".
  return pa.size() < pb.size() ? -1 : 1;
}

Status check_rfc3339(std::string_view s) {
  // Fields sit at fixed offsets: date at 0, hour at 11, seconds at 17. Each separator index is
  // bounds-checked before it is read.
  int year, month, day, hour, minute, second;
  if (!read_digits(s, 0, 4, year) || s.size() < 5 || s[4] != '-' || !read_digits(s, 5, 2, month) || s.size() < 8 ||
      s[7] != '-' || !read_digits(s, 8, 2, day)) {
    return Status::error("expected a date as YYYY-MM-DD");
  }
  if (month < 1 || month > 12) return Status::error("month out of range");
  if (day < 1 || day > days_in_month(year, month)) return Status::error("day out of range");
  if (s.size() < 11 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) {
    return Status::error("expected a time after the date (\"T\")");
  }
  if (!read_digits(s, 11, 2, hour) || s.size() < 14 || s[13] != ':' || !read_digits(s, 14, 2, minute) ||
      s.size() < 17 || s[16] != ':' || !read_digits(s, 17, 2, second)) {
    return Status::error("expected a time as hh:mm:ss");
  }
  if (hour > 23) return Status::error("hour out of range");
  if (minute > 59) return Status::error("minute out of range");
  // 60 allows a leap second.
  if (second > 60) return Status::error("second out of range");
  std::size_t at = 19;
  // The fraction is optional, takes any number of digits, but needs at least one.
  if (at < s.size() && s[at] == '.') {
    std::size_t start = ++at;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
    if (at == start) return Status::error("expected digits after the decimal point");
  }
  if (at >= s.size()) return Status::error("missing time zone offset (\"Z\" or ±hh:mm)");
  if (s[at] == 'Z' || s[at] == 'z') {
    ++at;
  } else if (s[at] == '+' || s[at] == '-') {
    int oh, om;
    if (!read_digits(s, at + 1, 2, oh) || s.size() < at + 4 || s[at + 3] != ':' || !read_digits(s, at + 4, 2, om)) {
      return Status::error("expected a time zone offset as ±hh:mm");
    }
    if (oh > 23 || om > 59) return Status::error("time zone offset out of range");
    // The offset always spans six characters: sign, two digits, colon, two digits.
    at += 6;
  } else {
    return Status::error("invalid time zone offset");
  }
  // Anything after the offset, even a trailing space, is refused.
  if (at != s.size()) return Status::error("unexpected text after the date-time");
  return Status::success();
}

Result<ReleaseManifest> parse_release_manifest(std::string_view body) {
  using R = Result<ReleaseManifest>;
  boost::system::error_code ec;
  json::value raw = json::parse(body, ec);
  if (ec) return R::error("the update response is not valid JSON: " + ec.message());
  if (!raw.is_object()) return R::error("the update response is not a JSON object");
  const auto& obj = raw.get_object();
  const auto* version = obj.if_contains("version");
  if (version == nullptr || version->is_null())
    return R::error("the `version` field was not set on the updater response");
  if (!version->is_string()) return R::error("invalid type for `version`: expected a string");
  ReleaseManifest m;
  m.version = std::string(version->get_string());
  auto notes = optional_text(obj, "notes");
  if (!notes.ok()) return R::error(notes.error_message());
  m.notes = notes.value();
  auto pub_date = optional_text(obj, "pub_date");
  // The type error is replaced so that every pub_date problem starts with the same "invalid value"
  // prefix.
  if (!pub_date.ok()) return R::error("invalid value for `pub_date`: expected a string");
  if (pub_date.value()) {
    auto st = check_rfc3339(*pub_date.value());
    if (!st.ok) return R::error("invalid value for `pub_date`: " + st.message);
  }
  m.pub_date = pub_date.value();
  // Only the type of platforms is checked here; pick_release_download reads its entries later.
  if (const auto* platforms = obj.if_contains("platforms");
      platforms != nullptr && !platforms->is_null() && !platforms->is_object()) {
    return R::error("invalid type for `platforms`: expected an object");
  }
  // obj refers into raw, so raw is moved only after its last use.
  m.raw = std::move(raw);
  return m;
}

Result<ReleaseDownload> pick_release_download(const json::value& raw, std::string_view target) {
  using R = Result<ReleaseDownload>;
  const json::object* entry = nullptr;
  // as_object throws unless raw is an object; raw from parse_release_manifest has passed that
  // check.
  const auto& obj = raw.as_object();
  auto present = [](const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && !v->is_null();
  };
  // A top-level url or signature wins over platforms, even when platforms holds this target. If
  // the top-level entry lacks the other field, the call fails instead of falling back.
  if (present(obj, "url") || present(obj, "signature")) {
    entry = &obj;
  } else {
    const auto* platforms = obj.if_contains("platforms");
    const json::value* found = nullptr;
    if (platforms != nullptr && platforms->is_object()) found = platforms->get_object().if_contains(target);
    // An entry under the target that is not an object counts as not found.
    if (found == nullptr || !found->is_object()) {
      return R::error("the platform `" + std::string(target) + "` was not found in the response `platforms` object");
    }
    entry = &found->get_object();
  }
  const auto* url = entry->if_contains("url");
  // An empty string counts as not set, for url and signature alike.
  if (url == nullptr || !url->is_string() || url->get_string().empty()) {
    return R::error("the `url` field was not set on the updater response");
  }
  const auto* signature = entry->if_contains("signature");
  if (signature == nullptr || !signature->is_string() || signature->get_string().empty()) {
    return R::error("the `signature` field was not set on the updater response");
  }
  return ReleaseDownload{std::string(url->get_string()), std::string(signature->get_string())};
}

}  // namespace uvo::shell
