// The state of one tool as the probes find it, and its JSON form for the page.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::env {

struct SoftwareStatus {
  std::string name;  // the tool's id: "git", "git_bash", "node", ...
  bool installed = false;
  std::optional<std::string> version;
  std::optional<std::string> path;  // the file that was found

  bool operator==(const SoftwareStatus&) const = default;
};

// Not installed, with neither version nor path.
SoftwareStatus missing_status(std::string_view name);

// {"name", "installed", "version", "path"} in this order; an absent version or path is null.
nlohmann::ordered_json to_json(const SoftwareStatus& status);

}  // namespace mireval::env
