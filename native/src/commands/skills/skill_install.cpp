#include "commands/skills/skill_install.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/http_status.hpp"
#include "base/text.hpp"
#include "commands/shared/app_paths.hpp"
#include "commands/skills/sha256_file.hpp"
#include "commands/skills/skill_archive.hpp"
#include "commands/skills/skill_paths.hpp"
#include "commands/skills/temp_package_file.hpp"
#include "platform/build_settings.hpp"
#include "platform/path_text.hpp"

namespace mireval::skills {
namespace {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> base_folder(const std::string& project_path) {
  const std::string_view trimmed = base::trim(project_path);
  const fs::path base = trimmed.empty() ? commands::home_dir_or_current() : platform::path_from_text(trimmed);
  std::error_code ec;
  if (!fs::is_directory(base, ec)) return std::unexpected(std::string("Please select an existing project directory"));
  return base;
}

std::expected<std::string, std::string> download(const std::string& url, const PackageFetch& fetch) {
  platform::HttpRequest request;
  request.url = url;  // redirects followed, as the client does by default
  // No limit on the whole download, but a server that stops sending does not hold the install
  // (and the page) forever.
  request.idle_timeout = platform::setting_seconds(settings::SKILL_DOWNLOAD_IDLE_TIMEOUT_S, 60);
  auto response = fetch(request);
  if (!response) {
    const char* what = response.error().phase == platform::HttpPhase::Body ? "Failed to read skill package"
                                                                           : "Failed to download skill package";
    return std::unexpected(fmt::format("{}: {}", what, response.error().message));
  }
  const int status = response->head.status;
  if (status < 200 || status > 299) {
    return std::unexpected(fmt::format("Skill package download failed: {}", base::status_text(status)));
  }
  return std::move(response->body);
}

}  // namespace

nlohmann::ordered_json to_json(const SkillInstallResult& result) {
  nlohmann::ordered_json json;
  json["install_dir"] = result.install_dir;
  json["install_dirs"] = result.install_dirs;
  json["installed_files"] = result.installed_files;
  return json;
}

std::expected<SkillInstallResult, std::string> install_skill_package(const SkillInstallRequest& request,
                                                                     const PackageFetch& fetch) {
  auto base = base_folder(request.project_path);
  if (!base) return std::unexpected(base.error());

  auto body = download(request.package_url, fetch);
  if (!body) return std::unexpected(body.error());

  // Removed when this function returns, on every path.
  auto package = TempPackageFile::create();
  if (!package) return std::unexpected(package.error());
  if (auto saved = package->write(*body); !saved) return std::unexpected(saved.error());
  std::string().swap(*body);  // the file holds the package now

  if (request.sha256) {
    auto digest = sha256_file(package->path());
    if (!digest) return std::unexpected(digest.error());
    // The digest is compared as Unicode lower case; no character outside ASCII lowers to a
    // hexadecimal digit, so ignoring ASCII letter case gives the same comparison.
    if (!base::equal_ignoring_case(*digest, *request.sha256)) {
      return std::unexpected(std::string("Skill package checksum mismatch"));
    }
  }

  auto targets = resolve_skill_dirs(*base, request.install_dirs);
  if (!targets) return std::unexpected(targets.error());

  // Every target is filled, or (when any entry or target fails) none is changed.
  auto files = unpack_skill_archive(package->path(), *targets);
  if (!files) return std::unexpected(files.error());
  SkillInstallResult result;
  result.installed_files = std::move(*files);
  for (const auto& target : *targets) result.install_dirs.push_back(platform::path_text(target));
  result.install_dir = result.install_dirs.front();
  return result;
}

}  // namespace mireval::skills
