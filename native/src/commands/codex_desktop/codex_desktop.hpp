// The Codex desktop application package: whether it is installed, its download and
// installation, and its start, each through a hidden PowerShell script.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mireval::codex_desktop {

struct CodexDesktopStatus {
  bool installed = false;
};

// Error: "检测 Codex 桌面版失败: {}" when PowerShell cannot be started.
std::expected<CodexDesktopStatus, std::string> codex_desktop_status();

// Downloads the package into the temporary folder, installs it with Add-AppxPackage and
// removes the file. Errors: "下载 Codex 桌面版失败: {}", "下载失败: HTTP {}",
// "读取下载内容失败: {}", "写入临时文件失败: {}", "执行 Add-AppxPackage 失败: {}", the
// installer's own output, "安装失败".
std::expected<void, std::string> install_codex_desktop();

// Errors: "启动 Codex 桌面版失败: {}", the script's error output, "启动失败".
std::expected<void, std::string> launch_codex_desktop();

// The temporary package file of one install: its own name for every install of this process,
// so installs that overlap never write or delete each other's file.
std::filesystem::path next_package_path();

}  // namespace mireval::codex_desktop
