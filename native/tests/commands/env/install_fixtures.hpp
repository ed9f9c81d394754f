// Fixtures of the installation tests: a sandbox whose PATH holds only fake tools that record
// their arguments, installer downloads that can reach no network, and installers planted in
// the cache with their digest pinned.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_text.hpp"
#include "platform/sha256.hpp"
#include "support/test_support.hpp"

namespace mireval::test {

class InstallSandbox : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path calls = dir / "calls.txt";
  std::filesystem::path cache = dir / "home" / ".kovrin-agent" / "cache";
  platform::Environment env = sandbox_env(dir.path(), platform::path_text(bin));

  void SetUp() override {
    std::filesystem::create_directories(bin);
    // Nothing may leave the machine: every installer origin is a closed local port.
    for (const char* origin :
         {"INSTALLER_MIRROR_URL", "GIT_OFFICIAL_URL", "NODE_OFFICIAL_URL", "PYTHON_OFFICIAL_URL"}) {
      env.set(std::string("MIREVAL_") + origin, "http://127.0.0.1:9");
    }
  }

  // A fake program that appends "NAME ARGS..." as one line to calls.txt, then runs `body`
  // (shell builtins only: PATH holds nothing else).
  void fake(const std::filesystem::path& path, const std::string& body) {
    write_script(path, "#!/bin/sh\nprintf '%s\\n' \"" + platform::path_text(path.filename()) + " $*\" >> '" +
                           platform::path_text(calls) + "'\n" + body + "\n");
  }
  void fake_tool(const std::string& name, const std::string& body) { fake(bin / name, body); }

  // A tool whose "--version" answers `version` and that otherwise runs `body`; version probes
  // are not recorded.
  void fake_versioned_tool(const std::string& name, const std::string& version, const std::string& body = "exit 0") {
    write_script(bin / name, "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version +
                                 "'; exit 0; fi\nprintf '%s\\n' \"" + name + " $*\" >> '" + platform::path_text(calls) +
                                 "'\n" + body + "\n");
  }

  // An installer in the cache under `file_name`, not executable, its digest pinned through
  // MIREVAL_<pin_setting>.
  std::filesystem::path plant_installer(const std::string& file_name, const std::string& pin_setting,
                                        const std::string& body) {
    std::filesystem::create_directories(cache);
    const auto path = cache / file_name;
    write_file(path,
               "#!/bin/sh\nprintf '%s\\n' \"installer $*\" >> '" + platform::path_text(calls) + "'\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    env.set("MIREVAL_" + pin_setting, platform::sha256_file_hex(path).value());
    return path;
  }

  // The recorded calls, one line each.
  std::vector<std::string> recorded() const {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(calls)) return lines;
    std::string text = read_file(calls);
    std::size_t start = 0;
    while (start < text.size()) {
      const auto end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }
};

// The answer of a one-call harness run: the value of "ok", or the text of "err".
struct Answer {
  std::optional<nlohmann::ordered_json> ok;
  std::optional<std::string> err;
};

inline Answer answer_of(const Run& run) {
  EXPECT_EQ(run.exit_code, 0) << run.err;
  Answer answer;
  for (const auto& line : run.lines) {
    if (line.rfind("ok ", 0) == 0) answer.ok = nlohmann::ordered_json::parse(line.substr(3));
    if (line.rfind("err ", 0) == 0) answer.err = nlohmann::ordered_json::parse(line.substr(4)).get<std::string>();
  }
  EXPECT_TRUE(answer.ok || answer.err) << run.out << run.err;
  return answer;
}

}  // namespace mireval::test
