// A sandbox for the configuration commands run through the harness: a home folder, roaming
// folder and registry store in a temporary folder (on Windows the user registry, emptied
// first), fakes first on PATH, and helpers to look at what the commands left behind.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/test_support.hpp"

namespace mireval::test {

class ConfigSandbox {
 public:
  ConfigSandbox();

  std::filesystem::path home() const { return dir_ / "home"; }
  std::filesystem::path bin() const { return dir_ / "bin"; }
  std::filesystem::path store() const { return dir_ / "registry.json"; }

  // "ok JSON" or "err \"text\"": the harness's answer line.
  std::string call(const std::string& name, const std::string& json = "{}");
  // The error text of a rejection, or "" for a success.
  std::string error_of(const std::string& name, const std::string& json);

  // A user variable's stored value in the registry, none when it is not there.
  std::optional<std::string> user_variable(const std::string& name) const;
  // All user variables as stored, in one text ("" when there are none).
  std::string user_variables() const;
  void set_user_variable(const std::string& name, const std::string& value);

  // Every file below the sandbox with its content, and the user variables (the registry) under
  // "(user variables)".
  std::map<std::string, std::string> snapshot() const;
  // The names in `folder` that begin with `prefix`.
  std::vector<std::string> names_with_prefix(const std::filesystem::path& folder, const std::string& prefix) const;

  platform::Environment env;

 private:
  TempDir dir_;
};

}  // namespace mireval::test
