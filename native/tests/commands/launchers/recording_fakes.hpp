// Fake programs that record how they were started: their arguments, working folder and
// environment, each in a file beside the record, the arguments written last so a record that
// exists is complete.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/path_text.hpp"
#include "support/test_support.hpp"

namespace mireval::test {

struct Recording {
  std::vector<std::string> args;
  std::string cwd;
  std::string env;  // `env` output, one NAME=value a line
};

// A shell script at `program` that records into `record` (and record.cwd, record.env), then
// runs `tail`.
inline void write_recorder(const std::filesystem::path& program, const std::filesystem::path& record,
                           const std::string& tail = "") {
  const std::string r = platform::path_text(record);
  write_script(program, "pwd > '" + r + ".cwd'\nenv > '" + r +
                            ".env'\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + r + ".tmp'\nmv '" + r +
                            ".tmp' '" + r + "'\n" + tail);
}

// The record once it exists; fails the test after a few seconds without one.
inline Recording wait_for_recording(const std::filesystem::path& record) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Recording recording;
  if (!std::filesystem::exists(record)) {
    ADD_FAILURE() << "no record at " << record;
    return recording;
  }
  const std::string bytes = read_file(record);
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    recording.args.push_back(bytes.substr(start, end - start));
  }
  recording.cwd = read_file(platform::path_text(record) + ".cwd");
  if (!recording.cwd.empty() && recording.cwd.back() == '\n') recording.cwd.pop_back();
  recording.env = read_file(platform::path_text(record) + ".env");
  return recording;
}

// A temporary folder with a folder of fakes first on PATH and a place for their record.
struct FakeProgramSandbox {
  FakeProgramSandbox() { std::filesystem::create_directories(bin); }

  TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path record = dir / "record";
  platform::Environment env = sandbox_env(dir.path(), platform::path_text(bin) + ":/usr/bin:/bin");
};

}  // namespace mireval::test
