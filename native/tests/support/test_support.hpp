// Helpers shared by the tests: temporary folders, fake programs, and runs of the harness and
// the stand-ins with an environment that never points at the real home folder or registry.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace mireval::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path bin_dir();                         // build/bin
std::filesystem::path invoke_program();                  // build/bin/mireval-invoke
std::filesystem::path standin(const std::string& name);  // build/bin/stand-ins/NAME

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);
// Writes an executable script (mode 0755), with "#!/bin/sh" added when it has no "#!" line.
void write_script(const std::filesystem::path& path, const std::string& body);

// The system's program folders: "/usr/local/bin:/usr/bin:/bin"; on Windows system32 and the
// Windows folder.
std::string system_path();

// The variables that place the home and roaming folders of the code under test: HOME and
// XDG_CONFIG_HOME on Linux; on Windows the test build's stand-ins for the known folders, and one
// for the local application data (Linux has none of its own: it is the roaming folder there).
#ifdef _WIN32
inline constexpr const char* kHomeVariable = "MIREVAL_TEST_PROFILE_DIR";
inline constexpr const char* kRoamingVariable = "MIREVAL_TEST_ROAMING_DIR";
inline constexpr const char* kLocalVariable = "MIREVAL_TEST_LOCAL_DIR";
#else
inline constexpr const char* kHomeVariable = "HOME";
inline constexpr const char* kRoamingVariable = "XDG_CONFIG_HOME";
#endif

// Joins folders into a PATH value with the platform's separator.
std::string path_list(const std::vector<std::string>& folders);

// An environment for child processes rooted in `root`: the home folder root/home and the
// roaming folder root/home/.config (kHomeVariable, kRoamingVariable; on Windows the local
// application data root/home/AppData/Local, kLocalVariable), TMPDIR and
// MIREVAL_REG_STORE inside it (on Windows TEMP and TMP too), no proxy for loopback, and PATH as
// given (the system folders by default).
platform::Environment sandbox_env(const std::filesystem::path& root, const std::string& path_value = system_path());

struct Run {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::vector<std::string> lines;  // stdout split at "\n"
};

Run run(const std::string& program, const std::vector<std::string>& args, const platform::Environment& env,
        const std::optional<std::string>& stdin_data = std::nullopt,
        const std::optional<std::filesystem::path>& cwd = std::nullopt);

// mireval-invoke NAME [JSON], or a script through "mireval-invoke -".
Run invoke(const platform::Environment& env, const std::string& name,
           const std::optional<std::string>& json = std::nullopt);
Run invoke_script(const platform::Environment& env, const std::string& script,
                  const std::optional<std::filesystem::path>& cwd = std::nullopt);

}  // namespace mireval::test
