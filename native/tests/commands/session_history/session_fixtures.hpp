// Small hand-made log trees of the two agents for the session-history tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "support/test_support.hpp"

namespace mireval::test {

// Writes a log (creating its folders) and gives it a last-write time of `unix_seconds`.
inline void write_log(const std::filesystem::path& path, const std::string& text, long long unix_seconds) {
  std::filesystem::create_directories(path.parent_path());
  write_file(path, text);
  const std::chrono::sys_seconds when{std::chrono::seconds(unix_seconds)};
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

inline std::string codex_meta(const std::string& id, const std::string& cwd) {
  return "{\"type\":\"session_meta\",\"payload\":{\"id\":\"" + id + "\",\"cwd\":\"" + cwd + "\"}}\n";
}

inline std::string claude_meta(const std::string& id, const std::string& cwd) {
  return "{\"type\":\"user\",\"sessionId\":\"" + id + "\",\"cwd\":\"" + cwd + "\"}\n";
}

}  // namespace mireval::test
