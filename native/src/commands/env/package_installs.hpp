// Global npm packages and pip packages, installed through the domestic mirror lists: each
// mirror in turn until one install succeeds; when none does, one error text names every attempt.
#pragma once

#include <expected>
#include <string>

namespace mireval::env {

// "Successfully installed npm package: {} via {}"
std::expected<std::string, std::string> install_npm_package(const std::string& package);

// pip through every index, then "python -m pip" through every index; on success the Python
// user scripts folder is added to the process PATH and the user Path.
std::expected<std::string, std::string> install_pip_package(const std::string& package);

// install_npm_package once npm answers its version; nothing runs without it.
std::expected<std::string, std::string> upgrade_npm_package(const std::string& package);

}  // namespace mireval::env
