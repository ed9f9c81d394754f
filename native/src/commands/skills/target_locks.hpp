// Installs into one target folder take turns, between the installs of one process and those of
// several: each holds the lock of its targets while it stages and places them. A target's lock
// is a file in the application data folder (nothing is left in the user's project), named from
// the target's canonical path, so every spelling of one folder (through a link, in another
// letter case on Windows) meets the same lock.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_lock.hpp"

namespace mireval::skills {

// app_data_dir\locks\skill-target-{SHA-256 of the canonical path's text}.lock
std::filesystem::path target_lock_path(const std::filesystem::path& canonical_target);

// Takes the locks of the targets, each once and all in one order, so that two installs with
// targets in common never wait for each other at once. `on_wait` is called when another holds
// one of them (before waiting for it). Error: "Failed to lock skills directory: {}".
std::expected<std::vector<platform::FileLock>, std::string> lock_targets(
    const std::vector<std::filesystem::path>& canonical_targets, const std::function<void()>& on_wait = {});

}  // namespace mireval::skills
