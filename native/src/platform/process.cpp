#include "platform/process.hpp"

#include "platform/path_lookup.hpp"

namespace mireval::platform {

std::optional<std::filesystem::path> resolve_program(std::string_view program, const Environment& env) {
  if (auto found = find_executable(program, env.get("PATH").value_or(""))) return found;
#ifndef _WIN32
  // The Windows system programs (cmd, reg, powershell, msiexec) have stand-ins here. They are
  // looked up after PATH, so tests can put fakes first on PATH.
  if (program.find('/') == std::string_view::npos) {
    std::filesystem::path standin = current_executable_dir() / "stand-ins" / std::string(program);
    if (auto found = find_executable(standin.native(), "")) return found;
  }
#endif
  return std::nullopt;
}

}  // namespace mireval::platform
