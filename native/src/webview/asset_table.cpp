#include "webview/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace mireval::webview {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string as_key(std::string path) {
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

const EmbeddedFile* EmbeddedPageTable::find(std::string_view key) const {
  for (const auto& file : files) {
    if (file.path == key) return &file;
  }
  return nullptr;
}

std::optional<Asset> lookup_asset(const EmbeddedPageTable& table, std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty() || path == "/") path = "index.html";
  const std::string key = as_key(path);
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedFile* file = table.find(candidate)) return Asset{file, content_type_for(file->path)};
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view path) {
  struct Kind {
    std::string_view suffix;
    std::string_view type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".png", "image/png"},  {".svg", "image/svg+xml"},
  };
  for (const auto& kind : kKinds) {
    if (ends_with(path, kind.suffix)) return std::string(kind.type);
  }
  return {};
}

std::expected<std::string, std::string> decompress_brotli(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::unexpected("brotli: out of memory");
  std::string out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::unexpected("brotli: data after the end of the stream");
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return std::unexpected("brotli: the stream is cut short");
    return std::unexpected(std::string("brotli: ") + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

}  // namespace mireval::webview
