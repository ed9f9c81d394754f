/*
 * Gives each test its own home, program folder and registry store below one temporary folder, runs
 * the commands there with one shared environment, and reads back what they left. User variables
 * live in the real user registry on Windows and in a JSON file elsewhere, behind the same
 * functions. snapshot joins files and variables in one map, so a test can compare the state before
 * and after a call.
 */
#include "commands/config/config_sandbox.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/path_text.hpp"
#include "platform/registry.hpp"
#include "support/platform_fixtures.hpp"

namespace mireval::test {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// The user's environment values as the commands left them, one line each.
std::vector<platform::RegistryValue> user_environment() {
  auto values = platform::read_environment_values(platform::RegistryHive::CurrentUser);
  // A failed read must not pass for an empty environment, so it throws.
  if (!values) throw std::runtime_error("cannot read HKCU\\Environment: " + values.error().text());
  return *values;
}

}  // namespace
#endif

ConfigSandbox::ConfigSandbox() {
  // Set in the body because dir_ is declared after env and does not exist yet while env is
  // initialized.
  env = sandbox_env(dir_.path(), path_list({platform::path_text(bin()), system_path()}));
  fs::create_directories(bin());
#ifdef _WIN32
  // The commands run the system's reg on the one user registry: each sandbox starts from an
  // empty environment key, as a fresh store does on Linux. Only a registry that is thrown away
  // afterwards may be emptied.
  if (auto reason = registry_kept_reason()) throw std::runtime_error(*reason);
  // The list is read in full before the first deletion, so the loop does not walk over a changing
  // key.
  for (const auto& value : user_environment()) {
    Run r = run("reg", {"delete", "HKCU\\Environment", "/v", value.name, "/f"}, env);
    if (r.exit_code != 0) throw std::runtime_error("cannot delete " + value.name + ": " + r.out + r.err);
  }
#endif
}

std::string ConfigSandbox::call(const std::string& name, const std::string& json) {
  Run r = invoke(env, name, json);
  // A rejected command also exits with 0 and answers "err ..."; another exit code means the
  // harness itself failed.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.lines.empty() ? "" : r.lines.back();
}

// Meant for commands that answer null: any other "ok" answer is recorded as a test failure.
std::string ConfigSandbox::error_of(const std::string& name, const std::string& json) {
  const std::string line = call(name, json);
  if (line == "ok null") return "";
  if (!line.starts_with("err ")) {
    ADD_FAILURE() << "unexpected answer: " << line;
    return line;
  }
  // The text is a JSON string, so parsing removes the quotes and escapes: err "a\"b" gives a"b.
  return nlohmann::json::parse(line.substr(4)).get<std::string>();
}

std::optional<std::string> ConfigSandbox::user_variable(const std::string& name) const {
#ifdef _WIN32
  auto value = platform::read_environment_value(platform::RegistryHive::CurrentUser, name);
  if (!value) throw std::runtime_error("cannot read " + name + ": " + value.error().text());
  // The outer result tells whether the read worked, the inner one whether the variable exists.
  if (!*value) return std::nullopt;
  return (*value)->data;
#else
  if (!fs::exists(store())) return std::nullopt;
  auto data = nlohmann::json::parse(read_file(store()));
  auto key = data.find("HKEY_CURRENT_USER\\Environment");
  if (key == data.end() || !key->contains(name)) return std::nullopt;
  return (*key)[name]["data"].get<std::string>();
#endif
}

std::string ConfigSandbox::user_variables() const {
#ifdef _WIN32
  std::string listing;
  for (const auto& value : user_environment()) listing += value.name + " " + value.type + " " + value.data + "\n";
  return listing;
#else
  // This is the store's raw text, so the order of the values counts in a comparison.
  return fs::exists(store()) ? read_file(store()) : "";
#endif
}

void ConfigSandbox::set_user_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  const std::string reg = "reg";
#else
  const std::string reg = platform::path_text(standin("reg"));
#endif
  Run r = run(reg, {"add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ", "/d", value, "/f"}, env);
  // ASSERT_EQ leaves only this function; the calling test goes on.
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

std::map<std::string, std::string> ConfigSandbox::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    // The registry store comes in once, below, as the user variables.
    const bool lock = platform::path_text(entry.path()).ends_with(".lock");
    // Folders are skipped, so an empty one does not show in a snapshot.
    if (!entry.is_regular_file() || lock || entry.path() == store()) continue;
    files[platform::path_text(fs::relative(entry.path(), dir_.path()))] = read_file(entry.path());
  }
  files["(user variables)"] = user_variables();
  return files;
}

std::vector<std::string> ConfigSandbox::names_with_prefix(const fs::path& folder, const std::string& prefix) const {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = platform::path_text(entry.path().filename());
    if (name.starts_with(prefix)) names.push_back(name);
  }
  // Directory order is unspecified; sorting puts time-stamped backups oldest first.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mireval::test
