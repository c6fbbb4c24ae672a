// The updater module as the program uses it: loaded from the program's own image on first use (libcurl
// is not in the process before), then the whole update flow through its entry points against a release
// server on 127.0.0.1 with a real minisign key pair. This test program links the core and the fixtures
// only, not the update flow itself.
#include "uvo/shell/updater_module.h"

#include <gtest/gtest.h>
#include <link.h>

#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "release_server.h"
#include "update_fixtures.h"

namespace uvo::shell {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using test::ReleaseServer;

// True when a shared object whose file name contains `name` is loaded in this process.
bool library_loaded(const std::string& name) {
  struct Search {
    const std::string* name;
    bool found;
  } search{&name, false};
  dl_iterate_phdr(
      +[](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find(*s->name) != std::string::npos) {
          s->found = true;
        }
        return 0;
      },
      &search);
  return search.found;
}

// Runs in a fresh child process (a death test): exits 0 with a message when the module loads on first
// use and not before, otherwise with a code naming what went wrong.
[[noreturn]] void load_in_fresh_process() {
  if (library_loaded("libcurl")) {
    std::fputs("libcurl was loaded before the updater module\n", stderr);
    std::_Exit(2);
  }
  auto first = load_updater_module();
  if (!first.ok()) {
    std::fprintf(stderr, "%s\n", first.error_message().c_str());
    std::_Exit(3);
  }
  if (!library_loaded("libcurl") || !library_loaded("libarchive") || !library_loaded("libsodium")) {
    std::fputs("the module's libraries are not loaded\n", stderr);
    std::_Exit(4);
  }
  auto again = load_updater_module();
  if (!again.ok() || again.value() != first.value()) {
    std::fputs("a second load answered other entry points\n", stderr);
    std::_Exit(5);
  }
  std::fputs("updater module loaded on first use\n", stderr);
  std::_Exit(0);
}

TEST(UpdaterModuleTest, LoadsOnFirstUseOnly) {
  EXPECT_EXIT(load_in_fresh_process(), ::testing::ExitedWithCode(0), "updater module loaded on first use");
}

class UpdaterModuleFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_updater_module();
    ASSERT_TRUE(loaded.ok()) << loaded.error_message();
    module_ = loaded.value();
    program_ = root_.path() + "/lib/uvo-studio";
    fs::create_directories(program_);
    std::ofstream(program_ + "/" + kBundleMarker) << "Uvo Studio program folder\n";
    std::ofstream(program_ + "/uvo-studio") << "#!/bin/sh\necho 0.2.1\n";
    fs::permissions(program_ + "/uvo-studio", fs::perms::owner_all);
    settings_.endpoints = {server_.url("/releases/latest.json")};
    settings_.pubkey = key_.public_key_base64();
    settings_.current_version = "0.2.1";
    settings_.program_folder = program_;
    settings_.executable_name = "uvo-studio";
  }

  // Publishes `archive` signed with `signature` as v0.3.0; the module's check must offer it.
  PendingUpdate publish(const std::string& archive, const std::string& signature) {
    server_.set("/releases/uvo-studio.tar.gz", {200, archive});
    json::object manifest{
        {"version", "v0.3.0"},
        {"notes", "Faster start"},
        {"platforms", json::object{{"linux-x86_64", json::object{{"url", server_.url("/releases/uvo-studio.tar.gz")},
                                                                 {"signature", signature}}}}}};
    server_.set("/releases/latest.json",
                {200, json::serialize(manifest), ReleaseServer::Framing::kContentLength, "application/json"});
    auto checked = module_->check_for_update(settings_);
    EXPECT_TRUE(checked.ok()) << checked.error_message();
    EXPECT_TRUE(checked.ok() && checked.value().has_value());
    return checked.ok() && checked.value() ? *checked.value() : PendingUpdate{};
  }

  std::string installed_version() {
    std::ifstream in(program_ + "/VERSION");
    std::string text;
    std::getline(in, text);
    return text;
  }

  const UpdaterModule* module_ = nullptr;
  test::TempFolder root_;
  test::MinisignKeyPair key_;
  ReleaseServer server_;
  UpdaterSettings settings_;
  std::string program_;
};

TEST_F(UpdaterModuleFlowTest, ChecksAndInstallsWithProgress) {
  std::string archive = test::make_tar_gz(test::program_folder_entries("uvo-studio", "uvo-studio", "0.3.0"));
  PendingUpdate update = publish(archive, key_.sign_base64(archive));
  // What the module found reaches the page through the program's own description of it.
  json::value described = describe_update(update, 7);
  EXPECT_EQ(described.at("version"), "0.3.0");
  EXPECT_EQ(described.at("currentVersion"), "0.2.1");
  EXPECT_EQ(described.at("body"), "Faster start");
  EXPECT_EQ(described.at("rawJson").at("version"), "v0.3.0");

  std::vector<std::string> events;
  std::uint64_t received = 0;
  Status st = module_->download_and_install(settings_, update, [&](const json::value& event) {
    events.emplace_back(event.at("event").as_string());
    if (events.back() == "Progress") received += event.at("data").at("chunkLength").to_number<std::uint64_t>();
  });
  ASSERT_TRUE(st.ok) << st.message;
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "Started");
  EXPECT_EQ(events.back(), "Finished");
  EXPECT_EQ(received, archive.size());
  EXPECT_EQ(installed_version(), "0.3.0");
}

TEST_F(UpdaterModuleFlowTest, RefusalsComeBackAsResults) {
  std::string archive = test::make_tar_gz(test::program_folder_entries("uvo-studio", "uvo-studio", "0.3.0"));
  std::string before = test::describe_tree(program_);
  PendingUpdate update = publish(archive, key_.sign_base64(archive + "tampered"));
  Status st = module_->download_and_install(settings_, update, [](const json::value&) {});
  ASSERT_FALSE(st.ok);
  EXPECT_NE(st.message.find("signature"), std::string::npos) << st.message;
  EXPECT_EQ(test::describe_tree(program_), before);

  settings_.endpoints = {"http://example.com/latest.json"};
  auto refused = module_->check_for_update(settings_);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error_message().find("only https:// addresses are allowed"), std::string::npos)
      << refused.error_message();
}

}  // namespace
}  // namespace uvo::shell
