#include "commands/skills/temp_package_file.hpp"

#include <fmt/format.h>

#include <fstream>
#include <random>

#include "commands/skills/file_errors.hpp"
#include "commands/skills/skill_paths.hpp"
#include "platform/file_stream.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"

namespace mireval::skills {
namespace {

// A path as a quoted string with backslashes and quotes escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::string random_characters(std::size_t count) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += kAlphabet[pick(device)];
  return text;
}

std::expected<TempPackageFile, std::string> TempPackageFile::create() {
  const std::filesystem::path folder = platform::temp_dir();
  int error = 0;
  // The name is random, and the file is created only when no file of that name exists, so
  // nobody can have put one there for us to write into.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path path = folder / platform::path_from_text(".tmp" + random_characters(6));
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::noreplace);
    if (file) return TempPackageFile(std::move(path));
    error = errno;
    if (error != EEXIST) break;
  }
  return std::unexpected(fmt::format("Failed to create temp file: {}", errno_text(error)));
}

TempPackageFile::~TempPackageFile() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::expected<void, std::string> TempPackageFile::write(std::string_view bytes) const {
  auto saved = [&]() -> std::expected<void, platform::OsError> {
    auto file = platform::OutputFile::create(path_);
    if (!file) return std::unexpected(file.error());
    if (auto written = file->write(bytes); !written) return written;
    return file->close();
  }();
  if (!saved) {
    return std::unexpected(
        fmt::format("Failed to save skill package: {} at path {}", saved.error().text(), quoted(path_text(path_))));
  }
  return {};
}

}  // namespace mireval::skills
