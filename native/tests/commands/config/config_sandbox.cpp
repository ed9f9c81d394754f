#include "commands/config/config_sandbox.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mireval::test {

namespace fs = std::filesystem;

ConfigSandbox::ConfigSandbox() {
  env = sandbox_env(dir_.path(), bin().string() + ":/usr/bin:/bin");
  fs::create_directories(bin());
}

std::string ConfigSandbox::call(const std::string& name, const std::string& json) {
  Run r = invoke(env, name, json);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.lines.empty() ? "" : r.lines.back();
}

std::string ConfigSandbox::error_of(const std::string& name, const std::string& json) {
  const std::string line = call(name, json);
  if (line == "ok null") return "";
  if (!line.starts_with("err ")) {
    ADD_FAILURE() << "unexpected answer: " << line;
    return line;
  }
  return nlohmann::json::parse(line.substr(4)).get<std::string>();
}

std::optional<std::string> ConfigSandbox::user_variable(const std::string& name) const {
  if (!fs::exists(store())) return std::nullopt;
  auto data = nlohmann::json::parse(read_file(store()));
  auto key = data.find("HKEY_CURRENT_USER\\Environment");
  if (key == data.end() || !key->contains(name)) return std::nullopt;
  return (*key)[name]["data"].get<std::string>();
}

void ConfigSandbox::set_user_variable(const std::string& name, const std::string& value) {
  Run r = run(standin("reg").string(), {"add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ", "/d", value, "/f"}, env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

std::map<std::string, std::string> ConfigSandbox::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    if (!entry.is_regular_file() || entry.path().string().ends_with(".lock")) continue;
    files[fs::relative(entry.path(), dir_.path()).string()] = read_file(entry.path());
  }
  return files;
}

std::vector<std::string> ConfigSandbox::names_with_prefix(const fs::path& folder, const std::string& prefix) const {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mireval::test
