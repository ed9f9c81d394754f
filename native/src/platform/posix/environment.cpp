#include "platform/environment.hpp"

#include <cstring>

extern char** environ;

namespace mireval::platform {

Environment read_process_environment() {
  Environment::Pairs pairs;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    if (eq == nullptr || eq == *entry) continue;
    pairs.emplace_back(std::string(*entry, static_cast<std::size_t>(eq - *entry)), std::string(eq + 1));
  }
  return Environment(std::move(pairs));
}

}  // namespace mireval::platform
