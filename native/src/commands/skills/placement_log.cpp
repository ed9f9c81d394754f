#include "commands/skills/placement_log.hpp"

#include <fmt/format.h>

#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace mireval::skills {
namespace {

namespace fs = std::filesystem;

std::unexpected<std::string> failed(const std::error_code& ec) {
  return std::unexpected(platform::os_error(ec).text());
}

}  // namespace

std::error_code rename_entry(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

std::expected<void, std::string> PlacementLog::set_aside(const fs::path& at, const fs::path& aside) {
  if (const std::error_code ec = move_(at, aside)) return failed(ec);
  changes_.push_back({Kind::SetAside, at, aside});
  return {};
}

std::expected<void, std::string> PlacementLog::place(const fs::path& staged, const fs::path& at) {
  if (const std::error_code ec = move_(staged, at)) return failed(ec);
  changes_.push_back({Kind::Placed, at, {}});
  return {};
}

std::expected<void, std::string> PlacementLog::create_folder(const fs::path& at) {
  std::error_code ec;
  if (!fs::create_directory(at, ec)) {
    // Answered false without an error: something stands there already.
    return failed(ec ? ec : std::make_error_code(std::errc::file_exists));
  }
  changes_.push_back({Kind::CreatedFolder, at, {}});
  return {};
}

std::vector<std::string> PlacementLog::undo() {
  std::vector<std::string> left;
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    std::error_code ec;
    switch (change->kind) {
      case Kind::Placed:
        // The staged copy goes with the staging folder; the package can be installed again.
        fs::remove(change->at, ec);
        break;
      case Kind::CreatedFolder:
        // Empty again once what was placed in it is gone; if not, it stays.
        fs::remove(change->at, ec);
        break;
      case Kind::SetAside:
        if (const std::error_code moved = move_(change->aside, change->at)) {
          left.push_back(fmt::format("{} (kept at {}): {}", platform::path_text(change->at),
                                     platform::path_text(change->aside), platform::os_error(moved).text()));
        }
        break;
    }
  }
  changes_.clear();
  return left;
}

}  // namespace mireval::skills
