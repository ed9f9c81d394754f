#include "commands/skills/temp_package_file.hpp"

#include <fmt/format.h>

#include <random>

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
  platform::OsError error;
  // The name is random, and the file is created only when nothing of that name exists (a link
  // included), so nobody can have put one there for us to write into. The system's own call, not
  // a C++ stream: the Windows runtime knows no exclusive mode for streams.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path path = folder / platform::path_from_text(".tmp" + random_characters(6));
    auto file = platform::OutputFile::create_new(path);
    if (file) {
      TempPackageFile created(std::move(path));
      if (auto closed = file->close(); !closed) {
        return std::unexpected(fmt::format("Failed to create temp file: {}", closed.error().text()));
      }
      return created;
    }
    error = file.error();
    // Only a name already taken is worth another try.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) break;
  }
  return std::unexpected(fmt::format("Failed to create temp file: {}", error.text()));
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
    return std::unexpected(fmt::format("Failed to save skill package: {} at path {}", saved.error().text(),
                                       quoted(platform::path_text(path_))));
  }
  return {};
}

}  // namespace mireval::skills
