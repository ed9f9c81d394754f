#include "commands/env/software_status.hpp"

namespace mireval::env {

SoftwareStatus missing_status(std::string_view name) { return SoftwareStatus{std::string(name), false, {}, {}}; }

nlohmann::ordered_json to_json(const SoftwareStatus& status) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["name"] = status.name;
  json["installed"] = status.installed;
  json["version"] = status.version ? nlohmann::ordered_json(*status.version) : nlohmann::ordered_json(nullptr);
  json["path"] = status.path ? nlohmann::ordered_json(*status.path) : nlohmann::ordered_json(nullptr);
  return json;
}

}  // namespace mireval::env
