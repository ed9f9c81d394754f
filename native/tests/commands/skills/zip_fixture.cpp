/*
 * Turns a list of entries into a JSON layout and has make_zip.py write the archive from it, so a
 * test can ask for names and methods of its choice.
 */
#include "commands/skills/zip_fixture.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/test_support.hpp"

namespace mireval::test {

void make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  nlohmann::json layout{{"entries", nlohmann::json::array()}};
  for (const auto& entry : entries) {
    nlohmann::json item{{"name", entry.name},
                        {"data", entry.data},
                        {"method", entry.method},
                        {"kind", entry.kind},
                        {"utf8", entry.utf8_flag}};
    // JSON text must be valid UTF-8, so name bytes that are not can only travel as hexadecimal.
    if (!entry.name_hex.empty()) item["name_hex"] = entry.name_hex;
    layout["entries"].push_back(std::move(item));
  }
  platform::Environment env;
  env.set("PATH", "/usr/bin:/bin");
  const auto script = std::filesystem::path(MIREVAL_TESTS_SOURCE_DIR) / "commands" / "skills" / "make_zip.py";
  const Run made = run("python3", {script.string(), path.string()}, env, layout.dump());
  // Throwing ends the test with the script's own message.
  if (made.exit_code != 0) throw std::runtime_error("make_zip.py failed: " + made.err);
}

}  // namespace mireval::test
