#include "installer/downloader/background_sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sha256.hpp"

namespace {

using mireval::installer::BackgroundSha256;

std::string digest_in_place(const std::vector<std::string>& pieces) {
  mireval::platform::Sha256 digest;
  for (const auto& piece : pieces) digest.update(piece);
  return digest.finish_hex();
}

TEST(BackgroundSha256, GivesTheDigestOfEveryPieceInOrder) {
  std::string big(BackgroundSha256::kMostWaiting + 12345, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"an empty piece", {""}},
      {"one piece", {"abc"}},
      {"pieces whose order matters", {"ab", "c", "", "def"}},
      // More than may wait at once: the download waits for the hash, nothing is lost.
      {"more than may wait at once", {big, "tail", big}},
      {"many small pieces", std::vector<std::string>(20000, std::string(1000, 'x'))},
  };
  for (const auto& c : cases) {
    BackgroundSha256 digest;
    for (const auto& piece : c.pieces) digest.update(piece);
    EXPECT_EQ(digest.finish_hex(), digest_in_place(c.pieces)) << c.what;
  }
  BackgroundSha256 abc;
  abc.update("abc");
  EXPECT_EQ(abc.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BackgroundSha256, EndsItsThreadWhenDroppedUnfinished) {
  BackgroundSha256 digest;
  digest.update(std::string(1 << 20, 'y'));
  // A download that failed halfway: the object goes without finish_hex.
}

}  // namespace
