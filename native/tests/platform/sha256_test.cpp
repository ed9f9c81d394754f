#include "platform/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using mireval::platform::Sha256;

// The digest does not depend on how the bytes are cut into pieces.
TEST(Sha256, KnownDigestsFedInPiecesOfAnySize) {
  struct Case {
    std::string bytes;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{65'536}}) {
      if (piece == 1 && c.bytes.size() > 1000) continue;
      Sha256 digest;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece)
        digest.update(std::string_view(c.bytes).substr(at, piece));
      EXPECT_EQ(digest.finish_hex(), c.digest) << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
