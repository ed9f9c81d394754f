// Reading what "reg query" printed. reg writes its listing in a code page of its own choosing,
// so the bytes are decoded here, and a value taken from a listing can be made exact again.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.hpp"

namespace mireval::platform {

// The listing as UTF-8 text. Linux: the reg stand-in prints the stored UTF-8 unchanged.
// Windows: reg prints through its console's code page (the OEM code page).
std::string decode_reg_listing(std::string_view bytes);

// The data of the environment value `name` of `hive` that a listing showed as `listed`, with
// every stored character as it is stored. Windows: the console code page cannot hold every
// character, so the registry's own copy is taken whenever it can be read. Linux: `listed`,
// which the stand-in printed unaltered.
std::string exact_listed_data(RegistryHive hive, std::string_view name, std::string listed);

}  // namespace mireval::platform
