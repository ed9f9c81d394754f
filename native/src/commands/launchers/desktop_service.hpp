// launch_desktop_service: starts one of the two outside front ends of the agents and leaves it
// running: "claudecodeui" (npm start in its folder, hidden) or "aionui" (a desktop program).
#pragma once

#include <expected>
#include <string>

namespace mireval::launchers {

// Errors: "不支持的服务: {}", "启动 claudecodeui 失败: {}", "启动 aionui 失败: {}".
std::expected<void, std::string> launch_desktop_service(const std::string& name, const std::string& path);

}  // namespace mireval::launchers
