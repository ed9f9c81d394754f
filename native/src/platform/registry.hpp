// Reading the environment values of the registry for the code's own decisions. (Where a
// command must run the "reg" program, it does; this is for reading only.)
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"

namespace mireval::platform {

enum class RegistryHive {
  CurrentUser,   // HKCU\Environment
  LocalMachine,  // HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment
};

inline constexpr std::string_view kUserEnvironmentKey = "HKEY_CURRENT_USER\\Environment";
inline constexpr std::string_view kMachineEnvironmentKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

struct RegistryValue {
  std::string name;
  std::string type;  // "REG_SZ", "REG_EXPAND_SZ", ...
  std::string data;  // unexpanded, exactly as stored
};

// One value of the hive's environment key; none when the value (or the key) does not exist.
std::expected<std::optional<RegistryValue>, OsError> read_environment_value(RegistryHive hive, std::string_view name);

// Every value of the hive's environment key, in the key's order; empty when the key is missing.
std::expected<std::vector<RegistryValue>, OsError> read_environment_values(RegistryHive hive);

}  // namespace mireval::platform
