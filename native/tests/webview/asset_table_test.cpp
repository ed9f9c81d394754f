#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sodium.h>

#include "generated/test_page.hpp"
#include "webview/asset_table.hpp"

namespace {

using namespace mireval::webview;

std::vector<std::uint8_t> compress(const std::string& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 64);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A page with one file of each kind plus two that only the fallbacks reach.
class PageFixture : public ::testing::Test {
 protected:
  PageFixture() {
    for (const auto& [path, text] : std::map<std::string, std::string>{
             {"/index.html", "<!doctype html>"},
             {"/assets/index-1.js", "console.log(1)"},
             {"/assets/index-1.css", "body{}"},
             {"/app-icon.png", "png"},
             {"/app-icon.svg", "<svg/>"},
             {"/guide.html", "guide"},
             {"/docs/index.html", "docs"},
         }) {
      streams_[path] = compress(text);
    }
    for (const auto& [path, stream] : streams_) table_.files.push_back({path, stream});
  }

  std::string serve(const std::string& request, std::string* type = nullptr) {
    auto asset = lookup_asset(table_, request);
    if (!asset) return "(none)";
    if (type) *type = asset->content_type;
    return std::string(asset->file->path);
  }

  std::map<std::string, std::vector<std::uint8_t>> streams_;
  EmbeddedPageTable table_;
};

TEST_F(PageFixture, ResolvesRequestsWithTheFallbacksAndContentTypes) {
  struct Case {
    std::string request;
    std::string file;
    std::string type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/assets/index-1.js", "/assets/index-1.js", "text/javascript"},
      {"/assets/index-1.js/", "/assets/index-1.js", "text/javascript"},  // one trailing slash removed
      {"/assets/index-1.css", "/assets/index-1.css", "text/css"},
      {"/app-icon.png", "/app-icon.png", "image/png"},
      {"/app-icon.svg", "/app-icon.svg", "image/svg+xml"},  // served though no page file names it
      {"/app%2Dicon.png", "/app-icon.png", "image/png"},    // percent-escapes decoded
      {"/guide", "/guide.html", "text/html"},               // path + ".html"
      {"/docs", "/docs/index.html", "text/html"},           // path + "/index.html"
      {"/docs/", "/docs/index.html", "text/html"},
      {"/skills", "/index.html", "text/html"},  // a route of the page: the document
      {"/sub2api/keys", "/index.html", "text/html"},
      {"/assets/missing.js", "/index.html", "text/html"},
      {"/%zz", "/index.html", "text/html"},  // a bad escape stays as it is and matches nothing
  };
  for (const auto& c : cases) {
    std::string type;
    EXPECT_EQ(serve(c.request, &type), c.file) << c.request;
    EXPECT_EQ(type, c.type) << c.request;
  }
}

TEST_F(PageFixture, LookupIsByExactKey) {
  EXPECT_EQ(serve("/INDEX.html"), "/index.html");  // through the last fallback, not a match
  EXPECT_EQ(table_.find("/INDEX.html"), nullptr);
  EXPECT_EQ(table_.find("index.html"), nullptr);
  EXPECT_NE(table_.find("/index.html"), nullptr);
}

TEST(AssetTable, NoDocumentMeansNoAnswer) {
  EmbeddedPageTable empty;
  EXPECT_FALSE(lookup_asset(empty, "/").has_value());
}

TEST(AssetTable, DecompressesWholeStreamsAndRejectsBrokenOnes) {
  const std::string plain(100000, 'a');
  auto stream = compress(plain);
  EXPECT_EQ(decompress_brotli(stream).value(), plain);

  auto cut = stream;
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(decompress_brotli(cut).has_value());
  auto extra = stream;
  extra.push_back(0);
  EXPECT_FALSE(decompress_brotli(extra).has_value());
  const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(decompress_brotli(garbage).has_value());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build's own embedding: every stream is a whole file, and the digest is the script's.
TEST(EmbeddedTestPage, StreamsDecompressToTheFilesAndTheDigestIsTheScripts) {
  const auto table = mireval::generated::test_page();
  const std::filesystem::path root = std::filesystem::path(MIREVAL_TESTS_SOURCE_DIR) / "e2e" / "page";
  ASSERT_NE(table.find("/index.html"), nullptr);
  ASSERT_NE(table.find("/app-icon.png"), nullptr);
  std::string script;
  for (const auto& file : table.files) {
    auto plain = decompress_brotli(file.brotli);
    ASSERT_TRUE(plain.has_value()) << file.path;
    if (file.path == "/app-icon.png" || file.path == "/app-icon.svg") continue;
    EXPECT_EQ(*plain, read_file(root / std::string(file.path).substr(1))) << file.path;
    if (std::string(file.path).ends_with(".js")) script = *plain;
  }
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(sodium_init() >= 0, true);
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  ASSERT_EQ(table.script_digests.size(), 1u);
  EXPECT_EQ(table.script_digests[0], "'sha256-" + std::string(base64) + "'");
  EXPECT_EQ(table.script_digests[0].size(), 44u + 9u);  // quotes, "sha256-" and 44 characters
}

}  // namespace
