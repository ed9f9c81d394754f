// Global npm packages and pip packages, installed through the domestic mirror lists: each
// mirror in turn until one install succeeds; when none does, one error text names every attempt.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::env {

// The command line of one attempt through one mirror.
using MirrorCommand = std::function<std::vector<std::string>(const std::string& mirror)>;

// The arguments after "cmd" of each kind of attempt.
std::vector<std::string> npm_install_args(const std::string& package, const std::string& registry);
std::vector<std::string> pip_install_args(const std::string& package, const std::string& index);
std::vector<std::string> python_pip_install_args(const std::string& package, const std::string& index);

// Runs "cmd" with the command line of each mirror in order and answers the mirror through which
// it ended with exit code 0. Failing that, the error text is `headline`, " Tried domestic
// mirrors:" and one "- " line per attempt, in mirror order.
std::expected<std::string, std::string> run_mirror_pass(const std::vector<std::string>& mirrors,
                                                        const MirrorCommand& command, std::string_view headline);

// "Successfully installed npm package: {} via {}"
std::expected<std::string, std::string> install_npm_package(const std::string& package);

// pip through every index, then "python -m pip" through every index; on success the Python
// user scripts folder is added to the process PATH and the user Path.
std::expected<std::string, std::string> install_pip_package(const std::string& package);

// install_npm_package once npm answers its version; nothing runs without it.
std::expected<std::string, std::string> upgrade_npm_package(const std::string& package);

}  // namespace mireval::env
