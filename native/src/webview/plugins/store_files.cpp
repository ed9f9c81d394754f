#include "webview/plugins/store_files.hpp"

#include <fmt/format.h>

#include <system_error>
#include <vector>

#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"

namespace mireval::webview {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The parts of a store name, or none when a part is unsafe.
std::optional<std::vector<std::string>> name_parts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  auto close_part = [&] {
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return std::nullopt;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (part == "..") return std::nullopt;
      close_part();
    } else if (c == ':' || c == '\0') {
      return std::nullopt;
    } else {
      part += c;
    }
  }
  if (part == "..") return std::nullopt;
  close_part();
  if (parts.empty()) return std::nullopt;
  return parts;
}

bool lies_inside(const fs::path& folder, const fs::path& candidate) {
  auto inner = candidate.begin();
  for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
    if (outer->empty()) continue;  // the trailing empty part of a folder written with "/"
    if (inner == candidate.end() || *inner != *outer) return false;
  }
  return true;
}

std::string not_an_object(const fs::path& file) {
  return fmt::format("the store file {} does not hold a JSON object", platform::path_text(file));
}

}  // namespace

std::expected<fs::path, std::string> store_file_path(const fs::path& data_dir, std::string_view path) {
  const auto refused = [&] {
    return std::unexpected(fmt::format("the store path \"{}\" leaves the application data folder", path));
  };
  auto parts = name_parts(path);
  if (!parts) return refused();
  fs::path file = data_dir;
  for (const auto& part : *parts) file /= platform::path_from_text(part);
  // A link inside the folder may still point elsewhere: compare the resolved forms.
  std::error_code ec;
  const fs::path real_folder = fs::weakly_canonical(data_dir, ec);
  if (ec) return refused();
  const fs::path real_file = fs::weakly_canonical(file, ec);
  if (ec || real_file == real_folder || !lies_inside(real_folder, real_file)) return refused();
  return file;
}

std::expected<std::optional<Json>, std::string> read_store_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    if (ec) {
      return std::unexpected(
          fmt::format("cannot read the store file {}: {}", platform::path_text(file), platform::os_error(ec).text()));
    }
    return std::optional<Json>();
  }
  if (fs::is_directory(file, ec)) return std::unexpected(not_an_object(file));
  auto bytes = platform::read_whole_file(file);
  if (!bytes) {
    return std::unexpected(
        fmt::format("cannot read the store file {}: {}", platform::path_text(file), bytes.error().text()));
  }
  if (bytes->starts_with(kByteOrderMark) || json_too_deep(*bytes)) return std::unexpected(not_an_object(file));
  Json value = Json::parse(*bytes, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::unexpected(not_an_object(file));
  return std::optional<Json>(std::move(value));
}

std::expected<void, std::string> write_store_file(const fs::path& file, const Json& data) {
  auto current = read_store_file(file);
  if (!current) return std::unexpected(current.error());
  // Store files may hold what a user keeps private: a new one is readable by its owner only.
  auto written = platform::write_json_file(file, data, {.replace_invalid_utf8 = true, .file = {.new_file_mode = 0600}});
  if (!written) {
    return std::unexpected(
        fmt::format("cannot write the store file {}: {}", platform::path_text(file), written.error().text));
  }
  return {};
}

}  // namespace mireval::webview
