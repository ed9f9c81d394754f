// minisign key pairs and signatures made at test time with Debian's minisign.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_support.hpp"

namespace mireval::test {

class MinisignKeys {
 public:
  MinisignKeys();
  // The public-key file's text, and its base64 (the form of the UPDATE_PUBKEY setting).
  std::string public_key_file() const;
  std::string public_key_base64() const;
  // The signature file's text for `data`: prehashed, or the legacy form.
  std::string sign(const std::string& data, bool legacy = false, const std::string& trusted_comment = "test") const;

 private:
  TempDir dir_;
};

}  // namespace mireval::test
