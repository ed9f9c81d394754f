// The value of a build setting. A test build (-DMIREVAL_SETTINGS_OVERRIDES=ON) lets the
// environment variable MIREVAL_<NAME> replace it, so tests can point services at 127.0.0.1;
// release builds always use the built-in value.
#pragma once

#include <string>

#include "mireval/build_settings.hpp"

namespace mireval::platform {

std::string setting_value(const settings::Setting& setting);

}  // namespace mireval::platform
