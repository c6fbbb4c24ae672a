#pragma once
// The release manifest of the update endpoint: parsing, version comparison and this build's entry.
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "uvo/shell/result.h"

namespace uvo::shell {

// The build target searched for in a manifest's `platforms`.
inline constexpr std::string_view kUpdateTarget = "linux-x86_64";

// A semantic version (major.minor.patch, optional pre-release and build metadata).
struct SemanticVersion {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::string pre_release;  // dot-separated identifiers, empty for a release
  std::string build;        // ignored in comparisons
};

// Reads "1.2.3", "1.2.3-beta.1+build.5", with an optional leading "v"; an error for anything else.
Result<SemanticVersion> parse_semantic_version(std::string_view text);
// Orders two versions by semantic-version precedence: negative, zero or positive.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// Checks that `text` is an RFC 3339 date-time ("2026-12-16T10:00:00Z", "…T10:00:00.5+02:00"); the
// error names the reason.
Status check_rfc3339(std::string_view text);

// A manifest as published (fields of the release server's JSON document).
struct ReleaseManifest {
  std::string version;                  // as written (may start with "v")
  std::optional<std::string> notes;     // `notes`
  std::optional<std::string> pub_date;  // `pub_date`, already checked as RFC 3339
  boost::json::value raw;               // the whole document as received
};

// Parses a manifest body; an error when it is not a JSON object with a text `version`, when a field has
// the wrong type, or "invalid value for `pub_date`: <reason>" for a malformed publication time.
Result<ReleaseManifest> parse_release_manifest(std::string_view body);

// This build's download: the archive's address and its signature (Base64 of a minisign signature file).
struct ReleaseDownload {
  std::string url;
  std::string signature;
};

// Picks the top-level `url`/`signature` when `url` is present, otherwise the `platforms` entry of
// `target`; errors: "the platform `<target>` was not found in the response `platforms` object", "the
// `url` field was not set on the updater response", "the `signature` field was not set on the updater
// response".
Result<ReleaseDownload> pick_release_download(const boost::json::value& raw, std::string_view target);

}  // namespace uvo::shell
