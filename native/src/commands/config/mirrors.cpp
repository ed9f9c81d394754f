#include "commands/config/mirrors.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/text.hpp"
#include "commands/config/input_checks.hpp"
#include "commands/config/pip_ini.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/backups.hpp"
#include "config_files/config_files.hpp"
#include "config_files/text_lines.hpp"
#include "config_files/toml_check.hpp"
#include "config_files/toml_document.hpp"
#include "config_files/toml_scan.hpp"

namespace mireval::config {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnsafeAddress = "镜像地址不能包含换行、引号或反斜杠";

// Replaces, in place, every line that `matches`; answers whether any did.
template <typename Matches>
bool replace_lines(std::vector<std::string>& lines, Matches matches, const std::string& line) {
  bool replaced = false;
  for (std::string& current : lines) {
    if (matches(current)) {
      current = line;
      replaced = true;
    }
  }
  return replaced;
}

// An .npmrc line of `key`: npm reads "key=value" with blanks allowed around the "=".
bool is_npmrc_key_line(std::string_view line, std::string_view key) {
  const std::string_view t = base::trim(line);
  const std::size_t eq = t.find('=');
  return eq != std::string_view::npos && base::trim(t.substr(0, eq)) == key;
}

enum class Format { Lines, Toml };

// backup, read, change, write: the steps every setter shares. A TOML file is parsed before it
// is written.
template <typename Change>
std::expected<void, std::string> edit_lines(const fs::path& path, Format format, Change change) {
  if (auto saved = commands::backup_file(path); !saved) return saved;
  auto text = commands::read_lines(path);
  if (!text) return std::unexpected(text.error());
  commands::TextLines edited = *text;
  if (auto changed = change(edited.lines); !changed) return changed;
  if (format == Format::Toml) {
    if (auto valid = commands::check_toml_edit(*text, edited); !valid) return valid;
  }
  return commands::write_lines(path, edited);
}

// The file's lines that are UTF-8, for the readers: a line in another encoding (a comment
// written on a Chinese Windows) holds no setting they could answer, and costs only itself.
std::vector<std::string> utf8_lines_or_none(const fs::path& path) {
  auto text = commands::read_lines(path);
  if (!text) return {};
  std::erase_if(text->lines, [](const std::string& line) { return !base::is_valid_utf8(line); });
  return std::move(text->lines);
}

// The first nine characters of a trimmed pip.ini line in lower case: pip reads option names
// without regard to case ("Index-Url" is "index-url").
std::string pip_name_start(std::string_view trimmed) {
  std::string start(trimmed.substr(0, 9));
  for (char& c : start) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return start;
}

// The value of the first .npmrc line of `key` (blanks allowed around its "="), unquoted; none
// when the file or line is missing.
std::optional<std::string> read_npmrc_value(const fs::path& path, std::string_view key) {
  for (const std::string& line : utf8_lines_or_none(path)) {
    if (is_npmrc_key_line(line, key)) return commands::unquote_value(std::string_view(line).substr(line.find('=') + 1));
  }
  return std::nullopt;
}

// The value after the "index-url" of the first line whose trimmed text `begins` with it (an
// "=" right after it is dropped), unquoted; none when the file or line is missing.
template <typename Begins>
std::optional<std::string> read_index_url(const fs::path& path, Begins begins) {
  constexpr std::size_t kNameSize = std::string_view("index-url").size();
  for (const std::string& line : utf8_lines_or_none(path)) {
    const std::string_view t = base::trim(line);
    if (!begins(t)) continue;
    std::string_view value = base::trim(t.substr(kNameSize));
    if (value.starts_with('=')) value = base::trim(value.substr(1));
    return commands::unquote_value(value);
  }
  return std::nullopt;
}

std::optional<std::string> read_pip_index_url(const fs::path& path) {
  return read_index_url(path, [](std::string_view t) { return pip_name_start(t) == "index-url"; });
}

// The address uv's project commands use, else the one of `uv pip` alone.
std::optional<std::string> read_uv_index_url(const fs::path& path) {
  auto text = commands::read_lines(path);
  if (!text) return std::nullopt;
  auto document = commands::TomlDocument::from_lines(std::move(text->lines));
  if (!document) return std::nullopt;
  if (auto root = document->value({}, "index-url")) return root;
  return document->value({"pip"}, "index-url");
}

std::expected<void, std::string> set_npm_mirror(std::string_view url) {
  const std::string line = fmt::format("registry={}", url);
  return edit_lines(commands::npmrc_path(), Format::Lines, [&](std::vector<std::string>& lines) {
    auto registry = [](std::string_view current) { return is_npmrc_key_line(current, "registry"); };
    if (!replace_lines(lines, registry, line)) lines.push_back(line);
    return std::expected<void, std::string>();
  });
}

std::expected<void, std::string> set_pip_mirror(std::string_view url) {
  return edit_lines(commands::pip_ini_path(), Format::Lines, [&](std::vector<std::string>& lines) {
    set_pip_index_url(lines, url);
    return std::expected<void, std::string>();
  });
}

// uv's project commands (add, lock, sync) read the top-level index-url; `uv pip` reads the one
// in [pip] first, so one there takes the address too. Nothing inside a string is touched.
std::expected<void, std::string> set_uv_mirror(std::string_view url) {
  const std::string value = commands::toml_basic_string(url);
  return edit_lines(commands::uv_toml_path(), Format::Toml, [&](std::vector<std::string>& lines) {
    auto document = commands::TomlDocument::from_lines(std::move(lines));
    if (!document) return std::expected<void, std::string>(std::unexpected(document.error()));
    if (auto set = document->set({}, "index-url", value); !set) return set;
    if (document->value({"pip"}, "index-url")) {
      if (auto set = document->set({"pip"}, "index-url", value); !set) return set;
    }
    lines = document->lines();
    return std::expected<void, std::string>();
  });
}

}  // namespace

nlohmann::ordered_json MirrorStatus::to_json() const {
  auto field = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
  };
  return {{"npm", field(npm)}, {"pip", field(pip)}, {"uv", field(uv)}};
}

namespace {

struct MirrorSetter {
  std::string_view tool;
  std::expected<void, std::string> (*set)(std::string_view url);
};

// In the order set_all_mirrors tries them.
constexpr MirrorSetter kMirrorSetters[] = {{"npm", set_npm_mirror}, {"pip", set_pip_mirror}, {"uv", set_uv_mirror}};

}  // namespace

std::expected<void, std::string> set_mirror(std::string_view tool, std::string_view url) {
  const auto* setter = std::find_if(std::begin(kMirrorSetters), std::end(kMirrorSetters),
                                    [&](const MirrorSetter& row) { return row.tool == tool; });
  if (setter == std::end(kMirrorSetters)) return std::unexpected(fmt::format("不支持的工具: {}", tool));
  if (is_unsafe_mirror_address(url)) return std::unexpected(std::string(kUnsafeAddress));
  return setter->set(url);
}

std::expected<void, std::string> set_all_mirrors(std::string_view url) {
  if (is_unsafe_mirror_address(url)) return std::unexpected(std::string(kUnsafeAddress));
  std::vector<std::string> failures;
  for (const MirrorSetter& setter : kMirrorSetters) {
    if (auto set = setter.set(url); !set) failures.push_back(fmt::format("{}: {}", setter.tool, set.error()));
  }
  if (failures.empty()) return {};
  return std::unexpected(fmt::format("部分配置失败: {}", fmt::join(failures, "; ")));
}

MirrorStatus get_current_mirrors() {
  return MirrorStatus{read_npmrc_value(commands::npmrc_path(), "registry"),
                      read_pip_index_url(commands::pip_ini_path()), read_uv_index_url(commands::uv_toml_path())};
}

}  // namespace mireval::config
