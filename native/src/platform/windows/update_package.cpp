#include "platform/update_package.hpp"

#include <windows.h>

#include <string>

#include "platform/atomic_file.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace mireval::platform {
namespace {

enum class PackageKind { Msi, Setup, Unknown };

PackageKind kind_of(std::string_view package) {
  // An MSI is a compound file; a setup program an executable.
  constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (package.starts_with(kCompoundFile)) return PackageKind::Msi;
  if (package.starts_with("MZ")) return PackageKind::Setup;
  return PackageKind::Unknown;
}

}  // namespace

std::string_view update_target() { return "windows"; }

std::string_view update_arch() {
#if defined(_M_ARM64) || defined(__aarch64__)
  return "aarch64";
#elif defined(_M_X64) || defined(__x86_64__)
  return "x86_64";
#else
  return "i686";
#endif
}

std::expected<void, std::string> hand_over_update_package(std::string_view package) {
  const PackageKind kind = kind_of(package);
  if (kind == PackageKind::Unknown) {
    return std::unexpected(std::string("the update package is neither an MSI nor a setup program"));
  }
  const std::string name =
      "mireval-update-" + std::to_string(GetCurrentProcessId()) + (kind == PackageKind::Msi ? ".msi" : ".exe");
  const std::filesystem::path path = temp_dir() / path_from_text(name);
  if (auto written = write_file_atomic(path, package); !written) return std::unexpected(written.error().text());
  ProcessRequest request;
  request.creation_flags = 0;  // the installer shows its own progress
  if (kind == PackageKind::Msi) {
    request.program = "msiexec";
    request.args = {"/i", path_text(path), "/passive", "MIREVAL_RELAUNCH=1"};
  } else {
    request.program = path_text(path);
    request.args = {"/passive", "/relaunch"};
  }
  if (auto started = start_detached(request); !started) return std::unexpected(started.error().text());
  return {};
}

}  // namespace mireval::platform
