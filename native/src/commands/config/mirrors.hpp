// The package index that npm, pip and uv download from, kept in each tool's own user
// configuration file.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::config {

// The configured address per tool, null where none is configured.
struct MirrorStatus {
  std::optional<std::string> npm;
  std::optional<std::string> pip;
  std::optional<std::string> uv;

  nlohmann::ordered_json to_json() const;
};

// tool: exactly "npm", "pip" or "uv". Errors: "不支持的工具: {}",
// "镜像地址不能包含换行、引号或反斜杠", and the file errors.
std::expected<void, std::string> set_mirror(std::string_view tool, std::string_view url);
// All three, each tried whatever happened to the others. Error: "部分配置失败: {}".
std::expected<void, std::string> set_all_mirrors(std::string_view url);
MirrorStatus get_current_mirrors();

}  // namespace mireval::config
