#include "platform/http_client.hpp"

#include "base/ascii_case.hpp"

namespace mireval::platform {

std::optional<std::string> HttpResponseHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (base::equal_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

}  // namespace mireval::platform
