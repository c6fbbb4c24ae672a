/*
 * Tests AssetTable against small tables built in memory. It covers path resolution and its
 * fallbacks, decompressed bodies and their content types, a table without a root page and a
 * corrupt entry. It also covers how extensions map to content types and which types hold up the
 * first paint.
 */
#include "uvo/shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace uvo::shell {
namespace {

// A small table built the way the generator builds the real one: sorted keys, Brotli bodies.
class Fixture {
 public:
  // Files are sorted first because the table binary-searches its paths. Each entry points into
  // paths_ and data_, which are deques: a push_back never moves earlier elements, so the pointers
  // already stored stay valid.
  explicit Fixture(std::vector<std::pair<std::string, std::string>> files) {
    std::sort(files.begin(), files.end());
    for (auto& [path, body] : files) {
      paths_.push_back(path);
      // The buffer gets the encoder's worst-case size plus some slack. n goes in as the capacity
      // and comes back as the compressed length, which the resize keeps.
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(body.size()) + 16);
      std::size_t n = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const std::uint8_t*>(body.data()), &n, out.data());
      out.resize(n);
      data_.push_back(std::move(out));
      // The last field is the uncompressed length, which brotli_decompress requires the decoded
      // body to match exactly.
      entries_.push_back({paths_.back().c_str(), data_.back().data(), data_.back().size(), body.size()});
    }
  }
  AssetTable table() const { return AssetTable(entries_); }

 private:
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::vector<AssetEntry> entries_;
};

// Built once and shared by the tests. The mp3 body contains a zero byte, so it is given with an
// explicit length of 6.
const Fixture& export_fixture() {
  static const Fixture f({{"/index.html", "<html>root</html>"},
                          {"/index.txt", "0:root-payload"},
                          {"/dashboard/index.html", "<html>dashboard</html>"},
                          {"/dashboard/index.txt", "0:dashboard-payload"},
                          {"/404.html", "<html>missing</html>"},
                          {"/_next/static/chunks/app.js", "console.log(1)"},
                          {"/_next/static/chunks/app.css", "body{}"},
                          {"/clapping.mp3", std::string("ID3\0\xff\xfb", 6)},
                          {"/manifest.webmanifest", "{}"}});
  return f;
}

// Take "/../../etc/passwd": neither the path itself, its ".html" form nor its "/index.html" form
// exists, so it falls back to the root page. Dot segments are only compared as text, never
// resolved; "/404" is found through its ".html" form.
TEST(AssetTable, ResolvesInTheFallbackOrder) {
  const struct {
    std::string request;
    std::string key;
  } cases[] = {
      {"/index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/dashboard", "/dashboard/index.html"},
      {"/dashboard/", "/dashboard/index.html"},
      {"/dashboard/index.txt?_rsc=abc", "/dashboard/index.txt"},
      {"/dashboard?tab=songs#top", "/dashboard/index.html"},
      {"/404", "/404.html"},
      {"/_next/static/chunks/app.js?v=3", "/_next/static/chunks/app.js"},
      {"/no/such/route", "/index.html"},
      {"/_next/static/chunks/missing.js", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
  };
  // Only resolve is called here, so a key is returned without decompressing anything.
  auto table = export_fixture().table();
  for (const auto& c : cases) {
    auto key = table.resolve(c.request);
    ASSERT_TRUE(key.has_value()) << c.request;
    EXPECT_EQ(*key, c.key) << c.request;
  }
}

TEST(AssetTable, LoadsDecompressedBodiesWithTheirContentType) {
  const struct {
    std::string request;
    std::string body;
    std::string type;
  } cases[] = {
      {"/", "<html>root</html>", "text/html; charset=utf-8"},
      {"/dashboard/index.txt?_rsc=1", "0:dashboard-payload", "text/x-component"},
      {"/_next/static/chunks/app.js", "console.log(1)", "text/javascript; charset=utf-8"},
      {"/_next/static/chunks/app.css", "body{}", "text/css; charset=utf-8"},
      {"/clapping.mp3", std::string("ID3\0\xff\xfb", 6), "audio/mpeg"},
      {"/manifest.webmanifest", "{}", "application/manifest+json"},
  };
  auto table = export_fixture().table();
  for (const auto& c : cases) {
    auto asset = table.load(c.request);
    ASSERT_TRUE(asset.ok()) << c.request << ": " << asset.error_message();
    EXPECT_EQ(asset.value().body, c.body) << c.request;
    EXPECT_EQ(asset.value().content_type, c.type) << c.request;
  }
}

// Without "/index.html", the last fallback misses as well, so resolve gives nothing and load
// reports "not found". "/dashboard" still loads through its "/index.html" form.
TEST(AssetTable, WithoutARootPageAMissingPathIsNotFound) {
  Fixture f({{"/dashboard/index.html", "d"}, {"/app.js", "x"}});
  auto table = f.table();
  EXPECT_TRUE(table.load("/dashboard").ok());
  for (const char* request : {"/", "/index.html", "/missing.js", "/other/"}) {
    auto asset = table.load(request);
    ASSERT_FALSE(asset.ok()) << request;
    EXPECT_EQ(asset.error_message(), "not found") << request;
  }
}

// An entry whose bytes do not decode to the recorded 100 bytes must give an error whose message
// contains "corrupt"; load adds the key in front of it.
TEST(AssetTable, ACorruptEntryIsAnErrorNotACrash) {
  static const std::uint8_t garbage[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
  const AssetEntry entries[] = {{"/index.html", garbage, sizeof garbage, 100}};
  AssetTable table(entries);
  auto asset = table.load("/");
  ASSERT_FALSE(asset.ok());
  EXPECT_NE(asset.error_message().find("corrupt"), std::string::npos);
}

// Extensions match regardless of letter case (".JS"), and only the last path segment counts:
// "/dir.d/file" has no extension.
TEST(ContentType, ComesFromTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/index.html", "text/html; charset=utf-8"},
      {"/a/index.txt", "text/x-component"},
      {"/x.JS", "text/javascript; charset=utf-8"},
      {"/i/icon.svg", "image/svg+xml"},
      {"/f.woff2", "font/woff2"},
      {"/sw.js", "text/javascript; charset=utf-8"},
      {"/favicon.ico", "image/x-icon"},
      {"/data.json", "application/json"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

// Only HTML and CSS return true; ".htm" is also mapped to an HTML type, as the first table shows.
TEST(ContentType, OnlyThePageAndItsStyleSheetsHoldUpTheFirstPaint) {
  const std::pair<const char*, bool> by_path[] = {
      {"/index.html", true},
      {"/dashboard/index.htm", true},
      {"/_next/static/chunks/2jt2pzkf-r70a.css", true},
      {"/_next/static/chunks/STYLE.CSS", true},
      {"/_next/static/chunks/0cz1d0mv5g_q7.js", false},
      {"/dashboard/index.txt", false},
      {"/manifest.json", false},
      {"/favicon.ico", false},
      {"/fonts/inter.woff2", false},
      {"/clapping.mp3", false},
      {"/no-extension", false},
  };
  for (const auto& [path, holds] : by_path) EXPECT_EQ(holds_up_first_paint(content_type_for(path)), holds) << path;
  // The type's essence decides, with or without parameters; look-alikes do not count.
  const std::pair<const char*, bool> by_type[] = {
      {"text/html", true},
      {"text/css", true},
      {"text/css; charset=utf-8", true},
      {"text/html-sandboxed", false},
      {"text/cssx", false},
      {"text/x-component", false},
      {"application/xhtml", false},
      {"", false},
  };
  for (const auto& [type, holds] : by_type) EXPECT_EQ(holds_up_first_paint(type), holds) << type;
}

}  // namespace
}  // namespace uvo::shell
