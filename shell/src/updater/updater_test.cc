// The update flow against a release server on 127.0.0.1 with a real minisign key pair.
#include "uvo/shell/updater.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "release_server.h"
#include "update_fixtures.h"

namespace uvo::shell {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using test::ReleaseServer;

// Every test's settings point at this path on the local release server, and serve_manifest
// replaces what it answers.
constexpr const char* kManifestPath = "/releases/latest.json";

// Each test starts from an installed 0.2.1 program folder under root_/lib with the marker file,
// settings aimed at the local server, and before_ holding a snapshot of that folder for later
// comparison.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.path() + "/lib/uvo-studio";
    fs::create_directories(program_);
    std::ofstream(program_ + "/" + kBundleMarker) << "Uvo Studio program folder\n";
    std::ofstream(program_ + "/uvo-studio") << "#!/bin/sh\necho 0.2.1\n";
    fs::permissions(program_ + "/uvo-studio", fs::perms::owner_all);
    settings_.endpoints = {server_.url(kManifestPath)};
    settings_.pubkey = key().public_key_base64();
    settings_.current_version = "0.2.1";
    settings_.program_folder = program_;
    settings_.executable_name = "uvo-studio";
    // Taken last, after the folder is complete, so any later difference comes from the updater
    // alone.
    before_ = test::describe_tree(program_);
  }

  // One key pair shared by every test in the process, created on first use; signatures from key()
  // verify against the pubkey SetUp configures.
  static test::MinisignKeyPair& key() {
    static test::MinisignKeyPair k;
    return k;
  }

  void serve_manifest(const std::string& body, int status = 200) {
    server_.set(kManifestPath, {status, body, ReleaseServer::Framing::kContentLength, "application/json"});
  }

  // A manifest for `version` whose linux-x86_64 entry points at `path` with `signature`.
  std::string manifest(const std::string& version, const std::string& path, const std::string& signature) {
    // notes and pub_date are what describe_update later reports as body and date.
    json::object m{{"version", version},
                   {"notes", "Faster start"},
                   {"pub_date", "2026-12-01T12:00:00Z"},
                   {"platforms", json::object{{"linux-x86_64",
                                               json::object{{"url", server_.url(path)}, {"signature", signature}}}}}};
    return json::serialize(m);
  }

  // Publishes `archive` with `signature` as version 0.3.0 and checks; the check must offer it.
  PendingUpdate offer(const std::string& archive, const std::string& signature,
                      ReleaseServer::Framing framing = ReleaseServer::Framing::kContentLength) {
    // The framing decides how the archive travels: with a length, chunked, or cut off part way for
    // the failure case.
    server_.set("/releases/uvo-studio.tar.gz", {200, archive, framing});
    serve_manifest(manifest("0.3.0", "/releases/uvo-studio.tar.gz", signature));
    // On a failed check it returns an empty PendingUpdate, so the expectations above record the
    // failure and the test goes on instead of crashing.
    auto result = check_for_update(settings_);
    EXPECT_TRUE(result.ok()) << result.error_message();
    EXPECT_TRUE(result.ok() && result.value().has_value());
    return result.ok() && result.value() ? *result.value() : PendingUpdate{};
  }

  // Runs the install and records the channel's events as compact text.
  Status install(const PendingUpdate& update) {
    // Cleared first so each install's events are checked on their own.
    events_.clear();
    return download_and_install(settings_, update, [&](const json::value& e) { events_.push_back(e); });
  }

  std::string new_archive(const std::string& version) {
    return test::make_tar_gz(test::program_folder_entries("uvo-studio", "uvo-studio", version));
  }

  // Nothing but the installed folder is left beside it (no staging folders).
  void expect_clean_parent() {
    // The parent is root_/lib, so the only entry allowed there is the program folder itself.
    for (const auto& e : fs::directory_iterator(fs::path(program_).parent_path())) {
      EXPECT_EQ(e.path().filename(), "uvo-studio") << "left behind: " << e.path();
    }
  }

  test::TempFolder root_;
  ReleaseServer server_;
  UpdaterSettings settings_;
  std::string program_;
  std::string before_;
  std::vector<json::value> events_;
};

// Each case serves one manifest and checks: a null error means the result must be ok with no
// update, otherwise the message must start with that text.
TEST_F(UpdaterTest, CheckAnswersNothingOrTheErrorOfThePart) {
  // A top-level url and signature without a platforms object is also accepted as a manifest shape,
  // as the flat cases show.
  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* error;  // nullptr: no update and no error
  } cases[] = {
      {"204", 204, "", nullptr},
      {"server error", 500, "{}", "update endpoint did not respond with a successful status code"},
      {"not found", 404, "", "update endpoint did not respond with a successful status code"},
      {"malformed manifest", 200, "{\"version\": ", "the update response is not valid JSON"},
      {"malformed pub_date", 200,
       R"({"version":"0.3.0","pub_date":"1 Dec 2026","url":"http://127.0.0.1/a","signature":"x"})",
       "invalid value for `pub_date`: "},
      {"same version", 200, R"({"version":"0.2.1","url":"http://127.0.0.1/a","signature":"x"})", nullptr},
      {"same version with v", 200, R"({"version":"v0.2.1","platforms":{}})", nullptr},
      {"older version", 200, R"({"version":"0.1.9","url":"http://127.0.0.1/a","signature":"x"})", nullptr},
      {"pre-release of this version", 200, R"({"version":"0.2.1-rc.1","url":"http://127.0.0.1/a","signature":"x"})",
       nullptr},
      {"missing platform", 200,
       R"({"version":"0.3.0","platforms":{"darwin-aarch64":{"url":"http://127.0.0.1/a","signature":"x"}}})",
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {"missing url", 200, R"({"version":"0.3.0","platforms":{"linux-x86_64":{"signature":"x"}}})",
       "the `url` field was not set on the updater response"},
      {"missing signature", 200, R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"http://127.0.0.1/a"}}})",
       "the `signature` field was not set on the updater response"},
      {"version not semantic", 200, R"({"version":"latest","url":"http://127.0.0.1/a","signature":"x"})",
       "invalid value for `version`"},
  };
  // The server's answer is replaced on every pass, so the cases do not depend on each other.
  for (const auto& c : cases) {
    serve_manifest(c.body, c.status);
    auto result = check_for_update(settings_);
    if (c.error == nullptr) {
      ASSERT_TRUE(result.ok()) << c.what << ": " << result.error_message();
      EXPECT_FALSE(result.value().has_value()) << c.what;
    } else {
      ASSERT_FALSE(result.ok()) << c.what;
      // rfind with position 0 matches only at the start, so "invalid value for `pub_date`: " may
      // be followed by any detail.
      EXPECT_EQ(result.error_message().rfind(c.error, 0), 0u) << c.what << ": " << result.error_message();
    }
  }
}

// v0.2.2 is newer than 0.2.1, so it is offered; rid 7 comes back as given, the v is dropped from
// version but kept in rawJson, and date and body come from pub_date and notes.
TEST_F(UpdaterTest, CheckDescribesANewerVersion) {
  serve_manifest(manifest("v0.2.2", "/a.tar.gz", "c2ln"));
  auto result = check_for_update(settings_);
  ASSERT_TRUE(result.ok()) << result.error_message();
  ASSERT_TRUE(result.value().has_value());
  auto d = describe_update(*result.value(), 7).as_object();
  EXPECT_EQ(d["rid"], 7);
  EXPECT_EQ(d["currentVersion"], "0.2.1");
  EXPECT_EQ(d["version"], "0.2.2") << "the leading v is dropped";
  EXPECT_EQ(d["date"], "2026-12-01T12:00:00Z");
  EXPECT_EQ(d["body"], "Faster start");
  EXPECT_EQ(d["rawJson"].as_object().at("version"), "v0.2.2");
  EXPECT_EQ(result.value()->download.url, server_.url("/a.tar.gz"));
}

TEST_F(UpdaterTest, UnreachableOrNonHttpsEndpointIsAnError) {
  // Port 1 has no listener, so this is the unreachable case.
  settings_.endpoints = {"http://127.0.0.1:1/latest.json"};
  EXPECT_FALSE(check_for_update(settings_).ok());
  settings_.endpoints = {"http://example.com/latest.json"};
  auto r = check_for_update(settings_);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error_message().find("only https://"), std::string::npos) << r.error_message();
  // Several endpoints: the first that answers decides.
  serve_manifest("", 204);
  // The first endpoint fails and the second answers 204, and the result is no update rather than
  // the first endpoint's error.
  settings_.endpoints = {"http://127.0.0.1:1/latest.json", server_.url(kManifestPath)};
  auto second = check_for_update(settings_);
  ASSERT_TRUE(second.ok()) << second.error_message();
  EXPECT_FALSE(second.value().has_value());
}

// Runs the full install once with a known length and once chunked, rebuilding the 0.2.1 folder
// between the two passes.
TEST_F(UpdaterTest, GoodUpdateReplacesTheProgramFolderWithProgressInOrder) {
  for (auto framing : {ReleaseServer::Framing::kContentLength, ReleaseServer::Framing::kChunked}) {
    bool chunked = framing == ReleaseServer::Framing::kChunked;
    // A body that compresses poorly, so that it arrives in several chunks.
    auto entries = test::program_folder_entries("uvo-studio", "uvo-studio", "0.3.0");
    std::string noise;
    // Each byte is in 0..250 and follows no short repeating pattern, so the 200000 bytes stay
    // large after compression.
    for (int i = 0; i < 200000; ++i) noise += static_cast<char>((i * 7919 + i / 13) % 251);
    entries.push_back({"uvo-studio/noise.bin", test::TarEntry::Kind::kFile, noise, 0644});
    std::string archive = test::make_tar_gz(entries);
    auto update = offer(archive, key().sign_base64(archive), framing);
    auto st = install(update);
    ASSERT_TRUE(st.ok) << st.message;

    // At least four events means Started, two or more Progress events and Finished.
    ASSERT_GE(events_.size(), 4u);
    EXPECT_EQ(events_.front().at("event"), "Started");
    if (chunked) {
      // A chunked reply carries no length, so Started reports null; with a length it reports the
      // archive size.
      EXPECT_TRUE(events_.front().at("data").at("contentLength").is_null());
    } else {
      EXPECT_EQ(events_.front().at("data").at("contentLength"), archive.size());
    }
    EXPECT_EQ(events_.back(), json::parse(R"({"event":"Finished"})"));
    std::uint64_t sum = 0;
    // Only the events between the first and the last are checked; all must be Progress, and their
    // chunk lengths must add up to the archive size.
    for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
      EXPECT_EQ(events_[i].at("event"), "Progress");
      sum += events_[i].at("data").at("chunkLength").to_number<std::uint64_t>();
    }
    EXPECT_EQ(sum, archive.size());
    EXPECT_GT(events_.size(), 3u) << "several chunks";

    std::ifstream version(program_ + "/VERSION");
    std::string text;
    std::getline(version, text);
    EXPECT_EQ(text, "0.3.0");
    EXPECT_TRUE(fs::exists(program_ + "/noise.bin"));
    expect_clean_parent();
    // Back to the old build for the next framing.
    fs::remove_all(program_);
    SetUp();
  }
}

// Each refusal must name its reason, leave the installed folder exactly as it was, leave no
// staging folder beside it, and write nothing above it.
TEST_F(UpdaterTest, RefusedUpdatesLeaveTheInstalledBuildAsItWas) {
  std::string good = new_archive("0.3.0");
  test::MinisignKeyPair stranger;
  // The entry climbs two levels out of its folder; the checks below look at both root_ and
  // root_/lib for it.
  std::string escaping = test::make_tar_gz(
      {{"uvo-studio/", test::TarEntry::Kind::kFolder}, {"uvo-studio/../../escaped", test::TarEntry::Kind::kFile, "x"}});
  std::string two_folders =
      test::make_tar_gz({{"a/", test::TarEntry::Kind::kFolder}, {"b/", test::TarEntry::Kind::kFolder}});
  std::string not_a_program = test::make_tar_gz(
      {{"uvo-studio/", test::TarEntry::Kind::kFolder}, {"uvo-studio/readme", test::TarEntry::Kind::kFile, "hi"}});
  struct Case {
    const char* what;
    std::string archive;
    std::string signature;
    ReleaseServer::Framing framing;
    const char* error_part;
  } cases[] = {
      {"signed by another key", good, stranger.sign_base64(good), ReleaseServer::Framing::kContentLength,
       "another key"},
      {"signature of other bytes", good, key().sign_base64(good + " "), ReleaseServer::Framing::kContentLength,
       "signature verification failed"},
      {"signature not minisign", good, test::base64("hello"), ReleaseServer::Framing::kContentLength,
       "signature is invalid"},
      {"entry with ..", escaping, key().sign_base64(escaping), ReleaseServer::Framing::kContentLength,
       "outside its folder"},
      {"two folders", two_folders, key().sign_base64(two_folders), ReleaseServer::Framing::kContentLength,
       "exactly one program folder"},
      {"not a program folder", not_a_program, key().sign_base64(not_a_program), ReleaseServer::Framing::kContentLength,
       "not a Uvo Studio program folder"},
      {"download cut half way", good, key().sign_base64(good), ReleaseServer::Framing::kCutHalfWay,
       "the update download failed"},
  };
  for (const auto& c : cases) {
    auto update = offer(c.archive, c.signature, c.framing);
    auto st = install(update);
    ASSERT_FALSE(st.ok) << c.what;
    EXPECT_NE(st.message.find(c.error_part), std::string::npos) << c.what << ": " << st.message;
    EXPECT_EQ(test::describe_tree(program_), before_) << c.what;
    expect_clean_parent();
    // Both levels above the program folder are checked, so the escaping entry was not written at
    // either one.
    EXPECT_FALSE(fs::exists(root_.path() + "/escaped")) << c.what;
    EXPECT_FALSE(fs::exists(root_.path() + "/lib/escaped")) << c.what;
  }
}

// Three early failures: a 500 on the download, a missing key, and a folder without the marker.
TEST_F(UpdaterTest, DownloadErrorsAndMissingSettingsChangeNothing) {
  std::string good = new_archive("0.3.0");
  auto update = offer(good, key().sign_base64(good));
  // The check has already passed, so only the download sees the 500.
  server_.set("/releases/uvo-studio.tar.gz", {500, "broken"});
  auto st = install(update);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("status 500"), std::string::npos) << st.message;
  // No Started event is sent when the download's status is an error.
  EXPECT_TRUE(events_.empty()) << "nothing started";

  server_.set("/releases/uvo-studio.tar.gz", {200, good});
  auto no_key = settings_;
  // With the key cleared, the exact message is expected, and the download never starts.
  no_key.pubkey.clear();
  EXPECT_EQ(download_and_install(no_key, update, [](const json::value&) {}).message,
            "no release-signing public key is configured");
  // A program not run from an installed folder (no marker) is never replaced.
  fs::remove(program_ + "/" + kBundleMarker);
  // Taken again after the marker is removed, so the comparison below looks only at what install
  // does.
  before_ = test::describe_tree(program_);
  st = install(update);
  EXPECT_NE(st.message.find("not an installed program folder"), std::string::npos) << st.message;
  EXPECT_EQ(test::describe_tree(program_), before_);
  // The single hit is the earlier 500 attempt, so the missing key and the missing marker are both
  // refused before any download.
  EXPECT_EQ(server_.hits("/releases/uvo-studio.tar.gz"), 1) << "not even downloaded";
}

// Both variables are cleared first so values from the environment cannot change the first half,
// and cleared again at the end so later tests do not see them.
TEST(UpdaterSettingsTest, EnvironmentOverridesEndpointAndKey) {
  ::unsetenv("UVO_UPDATER_ENDPOINT");
  ::unsetenv("UVO_UPDATER_PUBKEY");
  auto s = updater_settings_from({"https://releases.example/latest.json"}, "KEY", "0.2.1",
                                 "/opt/uvo/lib/uvo-studio/uvo-studio");
  EXPECT_EQ(s.endpoints, std::vector<std::string>{"https://releases.example/latest.json"});
  EXPECT_EQ(s.pubkey, "KEY");
  // The folder and name come from splitting the executable path at its last separator.
  EXPECT_EQ(s.program_folder, "/opt/uvo/lib/uvo-studio");
  EXPECT_EQ(s.executable_name, "uvo-studio");
  ::setenv("UVO_UPDATER_ENDPOINT", "http://127.0.0.1:9/latest.json", 1);
  ::setenv("UVO_UPDATER_PUBKEY", "TESTKEY", 1);
  s = updater_settings_from({"https://releases.example/latest.json"}, "KEY", "0.2.1", "/x/uvo-studio");
  // The override replaces the given list even though it is plain http, since these settings do no
  // checking of their own.
  EXPECT_EQ(s.endpoints, std::vector<std::string>{"http://127.0.0.1:9/latest.json"});
  EXPECT_EQ(s.pubkey, "TESTKEY");
  ::unsetenv("UVO_UPDATER_ENDPOINT");
  ::unsetenv("UVO_UPDATER_PUBKEY");
}

}  // namespace
}  // namespace uvo::shell
