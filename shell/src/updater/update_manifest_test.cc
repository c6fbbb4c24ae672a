/*
 * Tests semantic version parsing and precedence, the RFC 3339 check, manifest field validation and
 * the choice of download entry. Each test loops over a table of cases and streams the input into
 * the assertion message, so a failure names its case. The cmp helper parses both sides and reduces
 * compare_versions' result to -1, 0 or 1 to match the table.
 */
#include "uvo/shell/update_manifest.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace uvo::shell {
namespace {

int cmp(const char* a, const char* b) {
  auto va = parse_semantic_version(a);
  auto vb = parse_semantic_version(b);
  EXPECT_TRUE(va.ok()) << a;
  EXPECT_TRUE(vb.ok()) << b;
  int c = compare_versions(va.value(), vb.value());
  // Only the sign counts, so the table does not depend on the magnitude compare_versions returns.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Rows cover numeric rather than textual order, with 0.10.0 after 0.9.9. They also cover a
// pre-release sorting before its release, pre-release order identifier by identifier, and build
// metadata being ignored.
TEST(SemanticVersionTest, OrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"0.2.2", "0.2.1", 1},
      {"v0.2.2", "0.2.1", 1},
      {"0.2.1", "0.2.1", 0},
      {"v0.2.1", "0.2.1", 0},
      {"0.2.0", "0.2.1", -1},
      {"0.10.0", "0.9.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.2.2-beta.1", "0.2.1", 1},
      {"0.2.1-beta.1", "0.2.1", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"1.0.0+build.9", "1.0.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SemanticVersionTest, RefusesWhatIsNotAVersion) {
  // Each entry breaks one rule: core part count, a leading zero, a non-numeric part, an empty or
  // zero-led pre-release identifier, empty build metadata, a doubled prefix or surrounding spaces.
  for (const char* text : {"", "v", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "1.2.3-01",
                           "1.2.3+", "vv1.2.3", " 1.2.3", "1.2.3 "}) {
    EXPECT_FALSE(parse_semantic_version(text).ok()) << '"' << text << '"';
  }
}

TEST(Rfc3339Test, AcceptsDateTimesWithOffsets) {
  // Covers lower-case separators, a fraction, positive and negative offsets, a leap second, 29
  // February in a leap year and a space in place of T.
  for (const char* text :
       {"2026-12-16T10:00:00Z", "2026-12-16t10:00:00z", "2026-12-16T10:00:00.123456Z", "2026-12-16T10:00:00+02:00",
        "2026-12-16T23:59:60-11:30", "2024-02-29T00:00:00Z", "2026-12-16 10:00:00Z"}) {
    EXPECT_TRUE(check_rfc3339(text).ok) << text;
  }
}

TEST(Rfc3339Test, RefusesMalformedDateTimes) {
  // Covers a missing time or offset, out-of-range fields, an empty fraction, a one-digit offset
  // hour, trailing text, another date layout, missing seconds and free text.
  for (const char* text :
       {"", "2026-12-16", "2026-12-16T10:00:00", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2026-04-31T00:00:00Z",
        "2026-12-16T24:00:00Z", "2026-12-16T10:60:00Z", "2026-12-16T10:00:00.Z", "2026-12-16T10:00:00+2:00",
        "2026-12-16T10:00:00+02:00 ", "16/12/2026 10:00", "2026-12-16T10:00Z", "yesterday"}) {
    EXPECT_FALSE(check_rfc3339(text).ok) << text;
  }
}

TEST(ReleaseManifestTest, ParsesFieldsAndNamesWhatIsWrong) {
  auto good = parse_release_manifest(
      R"({"version":"v0.3.0","notes":"Faster start","pub_date":"2026-12-01T12:00:00Z","platforms":{}})");
  ASSERT_TRUE(good.ok()) << good.error_message();
  EXPECT_EQ(good.value().version, "v0.3.0");
  EXPECT_EQ(good.value().notes.value(), "Faster start");
  EXPECT_EQ(good.value().pub_date.value(), "2026-12-01T12:00:00Z");

  // Only version is required; notes and pub_date stay empty when absent.
  auto minimal = parse_release_manifest(R"({"version":"0.3.0"})");
  ASSERT_TRUE(minimal.ok());
  EXPECT_FALSE(minimal.value().notes.has_value());
  EXPECT_FALSE(minimal.value().pub_date.has_value());

  struct Case {
    const char* body;
    const char* error_start;
  } cases[] = {
      {"", "the update response is not valid JSON"},
      {"{\"version\":", "the update response is not valid JSON"},
      {"[]", "the update response is not a JSON object"},
      {R"({"notes":"x"})", "the `version` field was not set"},
      {R"({"version":3})", "invalid type for `version`"},
      {R"({"version":"0.3.0","notes":5})", "invalid type for `notes`"},
      {R"({"version":"0.3.0","pub_date":"2026-12-01"})", "invalid value for `pub_date`: "},
      {R"({"version":"0.3.0","pub_date":"not a date"})", "invalid value for `pub_date`: "},
      {R"({"version":"0.3.0","pub_date":20261201})", "invalid value for `pub_date`: "},
      {R"({"version":"0.3.0","platforms":[]})", "invalid type for `platforms`"},
  };
  for (const auto& c : cases) {
    auto r = parse_release_manifest(c.body);
    ASSERT_FALSE(r.ok()) << c.body;
    // rfind from position 0 matches only at the start, so this checks the message prefix and
    // leaves the detail after it free.
    EXPECT_EQ(r.error_message().rfind(c.error_start, 0), 0u) << c.body << " → " << r.error_message();
  }
}

// The expected errors name linux-x86_64, so these cases assume kUpdateTarget is that target. The
// rows show a top-level entry winning over platforms, and missing or empty fields being refused.
TEST(ReleaseManifestTest, PicksTopLevelEntryOrThisTarget) {
  struct Case {
    const char* body;
    const char* url;  // nullptr: an error
    const char* error;
  } cases[] = {
      {R"({"url":"https://a/top.tar.gz","signature":"c2ln","platforms":{"linux-x86_64":{"url":"https://a/p","signature":"x"}}})",
       "https://a/top.tar.gz", nullptr},
      {R"({"platforms":{"darwin-aarch64":{"url":"https://a/mac","signature":"x"},"linux-x86_64":{"url":"https://a/linux","signature":"y"}}})",
       "https://a/linux", nullptr},
      {R"({"platforms":{"darwin-aarch64":{"url":"https://a/mac","signature":"x"}}})", nullptr,
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {R"({"version":"1.0.0"})", nullptr,
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {R"({"platforms":{"linux-x86_64":{"signature":"y"}}})", nullptr,
       "the `url` field was not set on the updater response"},
      {R"({"platforms":{"linux-x86_64":{"url":"https://a/linux"}}})", nullptr,
       "the `signature` field was not set on the updater response"},
      {R"({"signature":"y"})", nullptr, "the `url` field was not set on the updater response"},
      {R"({"url":"https://a/top"})", nullptr, "the `signature` field was not set on the updater response"},
      {R"({"url":"https://a/top","signature":""})", nullptr,
       "the `signature` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    // boost::json::parse without an error code throws on bad JSON, and every body here is valid.
    auto r = pick_release_download(boost::json::parse(c.body), kUpdateTarget);
    if (c.url != nullptr) {
      ASSERT_TRUE(r.ok()) << c.body << " → " << r.error_message();
      EXPECT_EQ(r.value().url, c.url);
    } else {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error_message(), c.error) << c.body;
    }
  }
}

}  // namespace
}  // namespace uvo::shell
