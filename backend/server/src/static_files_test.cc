/*
 * Tests the static-file lookup against a small tree built under a temporary folder for each test.
 * resolve_static_file maps a URL path to a file under the root. answer_static_request adds the
 * export's 404.html page with status 404 for unknown web paths, and gives no answer for paths
 * under /v1 or /__. content_type_for picks a type from the file extension. The fixture also writes
 * secret.txt next to the root, so a path escaping with ".." would be caught if it reached it.
 */
#include "static_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace uvo::backend {
namespace {

class StaticFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running at the same time from sharing
    // one tree.
    root_ = fs::temp_directory_path() / ("uvo-static-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "login");
    fs::create_directories(root_ / "_next");
    // Each file holds its own relative path as its content.
    for (auto rel : {"index.html", "login/index.html", "about.html", "_next/app.js"}) std::ofstream(root_ / rel) << rel;
    // This file sits in the root's parent, outside the served tree; no case may resolve to it.
    std::ofstream(root_.parent_path() / "secret.txt") << "secret";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(StaticFiles, LooksUpLikeTheShell) {
  struct Case {
    const char* path;
    const char* file;  // relative to the root, "" = not found
  };
  // Extensionless paths find NAME.html or NAME/index.html, with or without a trailing slash; paths
  // without a leading slash find nothing.
  const Case cases[] = {
      {"/", "index.html"},
      {"/_next/app.js", "_next/app.js"},
      {"/about", "about.html"},
      {"/login", "login/index.html"},
      {"/login/", "login/index.html"},
      {"/missing", ""},
      {"/../secret.txt", ""},
      {"/login/../../secret.txt", ""},
      {"relative", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto found = resolve_static_file(root_.string(), c.path);
    if (std::string(c.file).empty()) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      // Both sides are normalised, so the result only has to name the same file, not be spelled
      // the same.
      EXPECT_EQ(fs::path(*found).lexically_normal(), (root_ / c.file).lexically_normal());
    }
  }
}

TEST_F(StaticFiles, UnknownWebPathsGetTheNotFoundPageApiPathsDoNot) {
  struct Case {
    const char* path;
    const char* file;  // relative to the root, "" = no answer (the JSON 404)
    unsigned status;
  };
  // Without the export's not-found page every miss is the JSON 404.
  EXPECT_FALSE(answer_static_request(root_.string(), "/no-such-page/").has_value());
  // From here on, misses outside the API prefixes are answered with this page.
  std::ofstream(root_ / "404.html") << "404.html";
  // "/v1x/page" gets the page, so the API prefix matches only a whole first segment; escaping
  // paths get the 404 page, never the secret.
  const Case cases[] = {
      {"/login/", "login/index.html", 200},    {"/no-such-page/", "404.html", 404},
      {"/deep/no/such/page", "404.html", 404}, {"/../secret.txt", "404.html", 404},
      {"/v1/no-such-endpoint", "", 0},         {"/v1", "", 0},
      {"/__/no-such-handler", "", 0},          {"/v1x/page", "404.html", 404},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto answer = answer_static_request(root_.string(), c.path);
    if (std::string(c.file).empty()) {
      EXPECT_FALSE(answer.has_value());
    } else {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(fs::path(answer->file).lexically_normal(), (root_ / c.file).lexically_normal());
      EXPECT_EQ(answer->status, c.status);
    }
  }
  // With an empty root there is no export at all, so even a web path gets no answer.
  EXPECT_FALSE(answer_static_request("", "/no-such-page/").has_value());
}

TEST_F(StaticFiles, ContentTypes) {
  EXPECT_EQ(content_type_for("a.html"), "text/html; charset=utf-8");
  // Extensions match regardless of case: ".JS" is JavaScript.
  EXPECT_EQ(content_type_for("a.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("a.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("a.unknown"), "application/octet-stream");
}

}  // namespace
}  // namespace uvo::backend
