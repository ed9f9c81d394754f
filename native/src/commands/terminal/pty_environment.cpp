#include "commands/terminal/pty_environment.hpp"

#include <algorithm>

#include "base/ascii_case.hpp"

namespace mireval::terminal {
namespace {

// The registry's names are matched as the registry matches them, whatever the platform.
platform::Environment::Pairs::iterator find_ignoring_case(platform::Environment::Pairs& pairs, std::string_view name) {
  return std::find_if(pairs.begin(), pairs.end(),
                      [&](const auto& pair) { return base::equal_ignoring_case(pair.first, name); });
}

// Path entries of the registry in the form of the process PATH: unchanged where that is ";"
// separated too; elsewhere split by the Windows rules (";" outside double quotes, the quotes
// dropped, empty entries dropped) and joined with the platform's separator.
std::string registry_path_for_process(std::string_view value) {
  if (platform::kPathListSeparator == ';') return std::string(value);
  std::string out;
  std::string entry;
  bool quoted = false;
  auto flush = [&] {
    if (entry.empty()) return;
    if (!out.empty()) out.push_back(platform::kPathListSeparator);
    out += entry;
    entry.clear();
  };
  for (const char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      flush();
    } else {
      entry.push_back(c);
    }
  }
  flush();
  return out;
}

bool is_string_type(std::string_view type) {
  return type == "REG_SZ" || type == "REG_EXPAND_SZ" || type == "REG_MULTI_SZ";
}

void lay_over(platform::Environment::Pairs& pairs, const platform::Environment& own,
              const std::vector<platform::RegistryValue>& values, bool user) {
  for (const platform::RegistryValue& value : values) {
    if (!is_string_type(value.type)) continue;
    if (!user && base::equal_ignoring_case(value.name, "username")) continue;
    std::string data = value.data;
    while (!data.empty() && data.back() == '\0') data.pop_back();
    if (value.type == "REG_EXPAND_SZ") data = expand_env_references(data, own);
    const bool is_path = base::equal_ignoring_case(value.name, "path");
    if (is_path) data = registry_path_for_process(data);
    auto existing = find_ignoring_case(pairs, value.name);
    if (existing == pairs.end()) {
      pairs.emplace_back(value.name, std::move(data));
    } else if (user && is_path) {
      existing->second += platform::kPathListSeparator;
      existing->second += data;
    } else {
      existing->second = std::move(data);
    }
  }
}

}  // namespace

platform::Environment compose_pty_environment(const platform::Environment& own,
                                              const std::vector<platform::RegistryValue>& machine,
                                              const std::vector<platform::RegistryValue>& user) {
  platform::Environment::Pairs pairs = own.pairs();
  lay_over(pairs, own, machine, false);
  lay_over(pairs, own, user, true);
  return platform::Environment(std::move(pairs));
}

platform::Environment pty_environment() {
  const platform::Environment own = platform::env_store::snapshot();
  auto machine = platform::read_environment_values(platform::RegistryHive::LocalMachine);
  auto user = platform::read_environment_values(platform::RegistryHive::CurrentUser);
  return compose_pty_environment(own, machine ? *machine : std::vector<platform::RegistryValue>{},
                                 user ? *user : std::vector<platform::RegistryValue>{});
}

}  // namespace mireval::terminal
