#include "platform/pty.hpp"

#include <system_error>

#include "platform/path_text.hpp"

namespace mireval::platform {
namespace {

#ifdef _WIN32
constexpr std::string_view kUserProfileVariable = "USERPROFILE";
#else
constexpr std::string_view kUserProfileVariable = "HOME";
#endif

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::expected<std::unique_ptr<PtyReader>, std::string> PseudoConsole::take_reader() {
  if (reader_taken_) return std::unexpected(std::string("the reader was already taken"));
  reader_taken_ = true;
  return open_reader();
}

std::expected<std::unique_ptr<PtyWriter>, std::string> PseudoConsole::take_writer() {
  if (writer_taken_) return std::unexpected(std::string("the writer was already taken"));
  writer_taken_ = true;
  return open_writer();
}

std::optional<std::filesystem::path> pty_working_folder(const std::string& cwd, const Environment& env) {
  if (!cwd.empty()) {
    std::filesystem::path folder = path_from_text(cwd);
    std::error_code ec;
    if (folder.is_relative()) folder = std::filesystem::absolute(folder, ec);
    if (!ec && is_folder(folder)) return folder;
  }
  auto profile = env.get(kUserProfileVariable);
  if (!profile || profile->empty()) return std::nullopt;
  std::filesystem::path folder = path_from_text(*profile);
  if (is_folder(folder)) return folder;
  return std::nullopt;
}

}  // namespace mireval::platform
