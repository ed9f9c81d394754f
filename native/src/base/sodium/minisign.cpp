#include "base/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "base/base64.hpp"

namespace mireval::base {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The lines of a key or signature file, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool verify(std::string_view signature, std::string_view message, const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(bytes_of(signature), bytes_of(message), message.size(), key.key.data()) == 0;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
    return std::unexpected("not a minisign public key: expected a comment line and a key line");
  }
  const auto decoded = base64_decode(lines[1]);
  if (!decoded || decoded->size() != 42 || !decoded->starts_with("Ed")) {
    return std::unexpected("not a minisign public key: the key line is not an Ed25519 key");
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), decoded->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), decoded->data() + 10, key.key.size());
  return key;
}

std::expected<void, std::string> minisign_verify(std::string_view data, std::string_view signature_file,
                                                 const MinisignPublicKey& key) {
  [[maybe_unused]] static const int sodium_ready = sodium_init();
  const auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected("not a minisign signature: expected four lines with their comments");
  }
  const auto signature = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
    return std::unexpected("not a minisign signature: a signature line does not decode");
  }
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return std::unexpected("unsupported minisign signature algorithm");
  if (std::memcmp(signature->data() + 2, key.key_id.data(), key.key_id.size()) != 0) {
    return std::unexpected("the signature was made with another key (key id mismatch)");
  }
  const std::string_view sig = std::string_view(*signature).substr(10);
  if (algorithm == "ED") {
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(), bytes_of(data), data.size(),
                       nullptr, 0);
    if (!verify(sig, digest, key)) return std::unexpected("the signature does not match the data");
  } else if (!verify(sig, data, key)) {
    return std::unexpected("the signature does not match the data");
  }
  const std::string signed_comment = std::string(sig) + std::string(lines[2].substr(kTrustedPrefix.size()));
  if (!verify(*global, signed_comment, key)) return std::unexpected("the trusted comment's signature does not match");
  return {};
}

}  // namespace mireval::base
