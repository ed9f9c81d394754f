// The domestic npm registries and Python package indexes that package installs go through, in
// the order they are tried. Both lists are build settings, entries separated by ";".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mireval::env {

// The entries of a ";"-separated list, each trimmed of blanks; empty entries are dropped (the
// page reads the same setting the same way). Each address is otherwise kept as written,
// trailing slash or not.
std::vector<std::string> split_mirror_list(std::string_view list);

std::vector<std::string> npm_registry_mirrors();
std::vector<std::string> pypi_index_mirrors();

}  // namespace mireval::env
