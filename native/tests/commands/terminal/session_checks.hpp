// Checks on real terminal sessions: reading the harness's output and watching processes.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/path_text.hpp"

namespace mireval::test {

// True when the process has gone or is a zombie.
inline bool process_ends_now(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return !stat || close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// True once the process has gone (or is a zombie nobody has reaped yet), within 5 seconds.
inline bool process_ends(int pid) {
  for (int i = 0; i < 100; ++i) {
    if (process_ends_now(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// True once no live process has `marker` in its command line, within 5 seconds.
inline bool no_process_mentions(const std::string& marker) {
  for (int i = 0; i < 100; ++i) {
    bool found = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = platform::path_text(entry.path().filename());
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline");
      std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (cmdline.find(marker) != std::string::npos && !process_ends_now(std::stoi(name))) found = true;
    }
    if (!found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Waits for a program to write its pid into `file`.
inline int pid_from(const std::filesystem::path& file) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(file);
    int pid = 0;
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// The payloads of the harness's "event NAME JSON" lines for one event name.
inline std::vector<nlohmann::json> events_named(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<nlohmann::json> out;
  const std::string prefix = "event " + name + " ";
  for (const auto& line : lines) {
    if (line.rfind(prefix, 0) == 0) out.push_back(nlohmann::json::parse(line.substr(prefix.size())));
  }
  return out;
}

inline std::string joined_data(const std::vector<nlohmann::json>& chunks) {
  std::string out;
  for (const auto& chunk : chunks) out += chunk.at("data").get<std::string>();
  return out;
}

}  // namespace mireval::test
