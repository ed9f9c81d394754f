// Configuration files read back by the readers their programs use (Python's TOML reader and
// configparser, through parse_config.py beside this file), so a test sees what an agent or pip
// would make of them.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace mireval::test {

// kind: "toml" or "ini". The file's content as JSON, or the reader's message.
inline std::expected<nlohmann::json, std::string> parsed_config(const std::string& kind,
                                                                const std::filesystem::path& file) {
  platform::Environment env;
  env.set("PATH", "/usr/bin:/bin");
  const auto script = std::filesystem::path(MIREVAL_TESTS_SOURCE_DIR) / "commands" / "config" / "parse_config.py";
  const Run read = run("/usr/bin/python3", {platform::path_text(script), kind, platform::path_text(file)}, env);
  if (read.exit_code != 0) return std::unexpected(read.err);
  return nlohmann::json::parse(read.out);
}

}  // namespace mireval::test
