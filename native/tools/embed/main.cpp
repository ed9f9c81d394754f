// mireval-embed: turns the page folder into a C++ table of brotli streams, so the program
// carries its page inside itself.
//
//   mireval-embed OUT_DIR NAME ROOT [/KEY=FILE ...]
//
// writes OUT_DIR/NAME.hpp and OUT_DIR/NAME.cpp declaring and defining
// `mireval::webview::EmbeddedPageTable mireval::generated::NAME()`: every file below ROOT (keyed by its
// path below ROOT with one leading "/") and every extra KEY=FILE, each compressed with brotli
// (quality 11, 22-bit window) and checked by decompressing it again. A file of a kind the page
// does not have fails the build. Files are rewritten only when their text changes.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "webview/asset_table.hpp"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "mireval-embed: %s\n", text.c_str());
  return 1;
}

bool read_all(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_if_changed(const fs::path& path, const std::string& text) {
  std::string old;
  if (read_all(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string compress(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 1024, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

std::string script_digest(const std::string& plain) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::string cxx_string(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: mireval-embed OUT_DIR NAME ROOT [/KEY=FILE ...]");
  if (sodium_init() < 0) return fail("libsodium cannot start");
  const fs::path out_dir = argv[1];
  const std::string name = argv[2];
  const fs::path root = argv[3];

  std::map<std::string, fs::path> files;  // sorted by key
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return fail("no page folder at " + root.string());
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files["/" + fs::relative(it->path(), root).generic_string()] = it->path();
  }
  if (ec) return fail("cannot read " + root.string() + ": " + ec.message());
  for (int i = 4; i < argc; ++i) {
    const std::string extra = argv[i];
    const std::size_t equals = extra.find('=');
    if (extra.empty() || extra.front() != '/' || equals == std::string::npos) return fail("bad extra file " + extra);
    files[extra.substr(0, equals)] = extra.substr(equals + 1);
  }
  if (!files.contains("/index.html")) return fail("the page folder has no index.html");

  std::ostringstream arrays;
  std::ostringstream entries;
  std::vector<std::string> digests;
  int index = 0;
  for (const auto& [key, path] : files) {
    if (mireval::webview::content_type_for(key).empty()) {
      return fail("the page folder holds " + key +
                  ", which is none of the page's kinds (.html, .js, .css, .png, .svg)");
    }
    std::string plain;
    if (!read_all(path, plain)) return fail("cannot read " + path.string());
    const std::string stream = compress(plain);
    const auto check = mireval::webview::decompress_brotli(
        std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
    if (stream.empty() || !check || *check != plain) return fail("brotli round trip failed for " + key);
    if (key.ends_with(".js")) digests.push_back(script_digest(plain));
    arrays << "// " << key << ": " << plain.size() << " bytes, " << stream.size() << " compressed\n";
    arrays << "const std::uint8_t kFile" << index << "[] = {";
    for (std::size_t i = 0; i < stream.size(); ++i) {
      if (i % 24 == 0) arrays << "\n   ";
      arrays << ' ' << static_cast<unsigned>(static_cast<unsigned char>(stream[i])) << ',';
    }
    arrays << "\n};\n";
    entries << "      {" << cxx_string(key) << ", std::span<const std::uint8_t>(kFile" << index << ", sizeof kFile"
            << index << ")},\n";
    ++index;
  }

  std::ostringstream header;
  header << "// Generated by mireval-embed. Do not edit.\n#pragma once\n\n#include \"webview/asset_table.hpp\"\n\n"
         << "namespace mireval::generated {\n\nwebview::EmbeddedPageTable " << name
         << "();\n\n}  // namespace mireval::generated\n";
  std::ostringstream source;
  source << "// Generated by mireval-embed from " << root.generic_string() << ". Do not edit.\n"
         << "#include \"generated/" << name << ".hpp\"\n\n#include <cstdint>\n#include <span>\n\n"
         << "namespace mireval::generated {\nnamespace {\n\n"
         << arrays.str() << "\n}  // namespace\n\nwebview::EmbeddedPageTable " << name << "() {\n"
         << "  return webview::EmbeddedPageTable{\n    {\n"
         << entries.str() << "    },\n    {";
  for (const auto& digest : digests) source << cxx_string(digest) << ", ";
  source << "},\n  };\n}\n\n}  // namespace mireval::generated\n";

  fs::create_directories(out_dir, ec);
  if (!write_if_changed(out_dir / (name + ".hpp"), header.str()) ||
      !write_if_changed(out_dir / (name + ".cpp"), source.str())) {
    return fail("cannot write into " + out_dir.string());
  }
  return 0;
}
