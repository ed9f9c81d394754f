#include "platform/reg_listing.hpp"

#include "base/text.hpp"

namespace mireval::platform {

std::string decode_reg_listing(std::string_view bytes) { return base::decode_utf8_lossy(bytes); }

std::string exact_listed_data(RegistryHive, std::string_view, std::string listed) { return listed; }

}  // namespace mireval::platform
