#include "commands/skills/sha256_file.hpp"

#include <fmt/format.h>

#include "platform/sha256.hpp"

namespace mireval::skills {

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  auto digest = platform::sha256_file_digest(path, 8192);
  if (digest) return *digest;
  const auto& failure = digest.error();
  if (failure.opening) return std::unexpected(fmt::format("Failed to open download: {}", failure.error.text()));
  return std::unexpected(fmt::format("Failed to read download: {}", failure.error.text()));
}

}  // namespace mireval::skills
