#include "platform/whole_file.hpp"

#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_stream.hpp"

namespace mireval::platform {

namespace fs = std::filesystem;

std::expected<std::string, OsError> read_whole_file(const fs::path& path) {
  auto file = InputFile::open(path);
  if (!file) {
    // A folder is said the same way on every system (Windows answers "access denied").
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::unexpected(os_error(std::make_error_code(std::errc::is_a_directory)));
    return std::unexpected(file.error());
  }
  // In large pieces straight into the text: the session listing reads every log on every call.
  std::string bytes;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    auto count = file->read(buffer.data(), buffer.size());
    if (!count) return std::unexpected(count.error());
    if (*count == 0) return bytes;
    bytes.append(buffer.data(), *count);
  }
}

std::string json_library_message(const std::exception& error) {
  std::string_view message = error.what();
  if (message.starts_with("[json.exception.")) {
    if (const auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return std::string(message);
}

}  // namespace mireval::platform
