// minisign signatures (Ed25519): the public-key file and the signature file, checked with
// libsodium. A signature holds for data only when its key id is the key's, its signature
// verifies over the data (the legacy "Ed" form) or over the data's BLAKE2b-512 digest (the
// prehashed "ED" form), and its global signature verifies over the signature and the
// trusted comment, so an edited comment is refused too.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace mireval::base {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// From the text of a public-key file: an untrusted comment line, then the base64 key line.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view file_text);

// Checks `data` against the text of a signature file; the error says why it does not hold.
std::expected<void, std::string> minisign_verify(std::string_view data, std::string_view signature_file,
                                                 const MinisignPublicKey& key);

}  // namespace mireval::base
