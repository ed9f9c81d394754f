// Installing a verified update package of the application: the system's installer takes it
// over. Which package kinds exist is the platform's matter: an MSI or a setup program on
// Windows, none elsewhere.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mireval::platform {

// This build's system and processor as update endpoints name them ("windows", "x86_64").
std::string_view update_target();
std::string_view update_arch();

// Windows: writes the package to the temporary folder and starts it (an MSI through
// "msiexec" /i PATH /passive MIREVAL_RELAUNCH=1, a setup program with "/passive" "/relaunch",
// asking it to start the application again when it has finished); answers once it started.
// Other systems have no installer for the application and always refuse.
std::expected<void, std::string> hand_over_update_package(std::string_view package);

}  // namespace mireval::platform
