// Paths as UTF-8 text and back. Paths on disk need not be valid Unicode; their text form is
// lossy, with U+FFFD for whatever cannot be converted (an unpaired surrogate on Windows, an
// invalid byte sequence here).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mireval::platform {

std::string path_text(const std::filesystem::path& path);
// The same with "/" between the names on every system.
std::string generic_path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view utf8);

}  // namespace mireval::platform
