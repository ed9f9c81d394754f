#include "support/test_support.hpp"

#include "platform/path_text.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/known_folders.hpp"

namespace mireval::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a random name, created only when it does not exist yet.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("mireval-test-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
#else
  std::string pattern = (fs::temp_directory_path() / "mireval-test-XXXXXX").native();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make every folder writable again first, so tests may leave read-only folders behind.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

#ifdef _WIN32
// The tests run beside the programs they start, wherever the build folder is mounted.
fs::path bin_dir() { return platform::current_executable_dir(); }
#else
fs::path bin_dir() { return MIREVAL_BIN_DIR; }
#endif
fs::path invoke_program() { return bin_dir() / "mireval-invoke"; }
fs::path standin(const std::string& name) { return bin_dir() / "stand-ins" / name; }

void write_file(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + platform::path_text(path));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + platform::path_text(path));
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void write_script(const fs::path& path, const std::string& body) {
  write_file(path, body.rfind("#!", 0) == 0 ? body : "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
}

std::string system_path() {
#ifdef _WIN32
  const std::string root = platform::env_store::get("SystemRoot").value_or("C:\\windows");
  return root + "\\system32;" + root;
#else
  return "/usr/local/bin:/usr/bin:/bin";
#endif
}

std::string path_list(const std::vector<std::string>& folders) {
  std::string joined;
  for (const auto& folder : folders) {
    if (!joined.empty()) joined.push_back(platform::kPathListSeparator);
    joined += folder;
  }
  return joined;
}

platform::Environment sandbox_env(const fs::path& root, const std::string& path_value) {
  fs::create_directories(root / "home");
  fs::create_directories(root / "tmp");
  platform::Environment env;
  env.set("PATH", path_value);
  env.set(kHomeVariable, platform::path_text(root / "home"));
  env.set(kRoamingVariable, platform::path_text(root / "home" / ".config"));
  env.set("TMPDIR", platform::path_text(root / "tmp"));
  env.set("MIREVAL_REG_STORE", platform::path_text(root / "registry.json"));
#ifdef _WIN32
  // Windows programs take their temporary folder from TEMP and TMP, and need the system's own
  // variables to start at all.
  env.set("TEMP", platform::path_text(root / "tmp"));
  env.set("TMP", platform::path_text(root / "tmp"));
  env.set(kLocalVariable, platform::path_text(root / "home" / "AppData" / "Local"));
  for (const char* name : {"SystemRoot", "SystemDrive", "windir", "ComSpec", "PATHEXT", "WINEDEBUG"}) {
    if (auto value = platform::env_store::get(name)) env.set(name, *value);
  }
#endif
  env.set("LANG", "C.UTF-8");
  env.set("no_proxy", "127.0.0.1,localhost");
  // Sanitizer settings of the test build reach the child programs too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (auto value = platform::env_store::get(name)) env.set(name, *value);
  }
  return env;
}

Run run(const std::string& program, const std::vector<std::string>& args, const platform::Environment& env,
        const std::optional<std::string>& stdin_data, const std::optional<std::filesystem::path>& cwd) {
  platform::ProcessRequest request;
  request.program = program;
  request.args = args;
  request.env = env;
  request.cwd = cwd;
  request.stdin_data = stdin_data;
  auto output = platform::run_process(request);
#ifdef _WIN32
  // Under load wine's CreateProcess now and then fails with ERROR_INTERNAL_ERROR before the
  // program runs at all; only that failure is tried again, a few times.
  constexpr int kWineInternalError = 1359;
  for (int attempt = 1; !output && output.error().code == kWineInternalError && attempt < 5; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    output = platform::run_process(request);
  }
#endif
  if (!output) throw std::runtime_error("cannot start " + program + ": " + output.error().text());
  Run result{output->exit_code, output->stdout_bytes, output->stderr_bytes, {}};
  std::string line;
  std::istringstream lines(result.out);
  while (std::getline(lines, line)) result.lines.push_back(line);
  return result;
}

Run invoke(const platform::Environment& env, const std::string& name, const std::optional<std::string>& json) {
  std::vector<std::string> args{name};
  if (json) args.push_back(*json);
  return run(platform::path_text(invoke_program()), args, env);
}

Run invoke_script(const platform::Environment& env, const std::string& script,
                  const std::optional<std::filesystem::path>& cwd) {
  return run(platform::path_text(invoke_program()), {"-"}, env, script, cwd);
}

}  // namespace mireval::test
