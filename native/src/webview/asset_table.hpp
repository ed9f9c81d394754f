// The page files carried inside the program: each stored as one brotli stream, served
// decompressed from the one local origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::webview {

struct EmbeddedFile {
  std::string_view path;  // below the page folder, with forward slashes and one leading "/"
  std::span<const std::uint8_t> brotli;
};

// The table that the build generates from the page folder.
struct EmbeddedPageTable {
  std::vector<EmbeddedFile> files;
  // "'sha256-{base64}'" of each plain script file, for a content security policy.
  std::vector<std::string> script_digests;

  const EmbeddedFile* find(std::string_view key) const;
};

struct Asset {
  const EmbeddedFile* file;
  std::string content_type;
};

// Resolves a request path: one trailing "/" removed, percent-escapes decoded, an empty path
// standing for "index.html"; then the path itself, the path + ".html", the path +
// "/index.html", and last "index.html". Empty only when the table has no "/index.html".
std::optional<Asset> lookup_asset(const EmbeddedPageTable& table, std::string_view request_path);

// The content type of a page file by its name; empty for a kind the page does not have.
std::string content_type_for(std::string_view path);

// Decodes a whole brotli stream.
std::expected<std::string, std::string> decompress_brotli(std::span<const std::uint8_t> stream);

}  // namespace mireval::webview
