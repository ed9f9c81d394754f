// The value of a build setting. A test build (-DMIREVAL_SETTINGS_OVERRIDES=ON) lets the
// environment variable MIREVAL_<NAME> replace it, so tests can point services at 127.0.0.1;
// release builds always use the built-in value.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "mireval/build_settings.hpp"

namespace mireval::platform {

std::string setting_value(const settings::Setting& setting);

// A setting that is a positive whole number; `fallback` when it is not one.
std::uint64_t setting_number(const settings::Setting& setting, std::uint64_t fallback);
// The same, as seconds.
std::chrono::seconds setting_seconds(const settings::Setting& setting, std::uint64_t fallback);

}  // namespace mireval::platform
