#include "commands/launchers/desktop_service.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace mireval::launchers {

namespace fs = std::filesystem;

namespace {

// The folder's "aionui.exe" when it is there, else the path itself as the program file.
fs::path aionui_program(const std::string& path) {
  const fs::path given = platform::path_from_text(path);
  fs::path candidate = given / "aionui.exe";
  std::error_code ec;
  (void)fs::symlink_status(candidate, ec);
  return ec ? given : candidate;
}

}  // namespace

std::expected<void, std::string> launch_desktop_service(const std::string& name, const std::string& path) {
  platform::ProcessRequest request;
  if (name == "claudecodeui") {
    request.program = "cmd";
    request.args = {"/C", "npm", "start"};
    request.cwd = platform::path_from_text(path);
    request.creation_flags = platform::kCreateNoWindow;
  } else if (name == "aionui") {
    request.program = platform::path_text(aionui_program(path));
    request.creation_flags = 0;
  } else {
    return std::unexpected(fmt::format("不支持的服务: {}", name));
  }
  if (auto started = platform::start_detached(request); !started) {
    return std::unexpected(fmt::format("启动 {} 失败: {}", name, started.error().text()));
  }
  return {};
}

}  // namespace mireval::launchers
