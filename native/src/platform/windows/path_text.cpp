#include "platform/path_text.hpp"

#include "platform/windows/wide.hpp"

namespace mireval::platform {

// The native form is UTF-16; converting it (never through the ANSI code page that
// path::string() would use) replaces unpaired surrogates with U+FFFD.
std::string path_text(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::filesystem::path path_from_text(std::string_view utf8) { return std::filesystem::path(to_wide(utf8)); }

}  // namespace mireval::platform
