// install_skill_package: downloads a skill package, checks its digest when one is given and
// unpacks it into each target folder.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace mireval::skills {

struct SkillInstallRequest {
  std::string project_path;
  std::string package_url;
  std::optional<std::string> sha256;
  std::optional<std::vector<std::string>> install_dirs;
};

struct SkillInstallResult {
  std::string install_dir;
  std::vector<std::string> install_dirs;
  std::vector<std::string> installed_files;
};

nlohmann::ordered_json to_json(const SkillInstallResult& result);

// How the package is fetched: the HTTP client's whole-body request.
using PackageFetch =
    std::function<std::expected<platform::HttpResponse, platform::HttpError>(const platform::HttpRequest&)>;

std::expected<SkillInstallResult, std::string> install_skill_package(const SkillInstallRequest& request,
                                                                     const PackageFetch& fetch = platform::http_fetch);

}  // namespace mireval::skills
