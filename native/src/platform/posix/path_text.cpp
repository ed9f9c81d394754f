#include "platform/path_text.hpp"

#include "base/text.hpp"

namespace mireval::platform {

std::string path_text(const std::filesystem::path& path) { return base::decode_utf8_lossy(path.native()); }

std::filesystem::path path_from_text(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

}  // namespace mireval::platform
