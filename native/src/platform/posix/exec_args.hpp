// The argument and environment arrays that exec-family calls take.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.hpp"

namespace mireval::platform {

// "NAME=value" for each variable, in order.
inline std::vector<std::string> environment_lines(const Environment& env) {
  std::vector<std::string> lines;
  lines.reserve(env.pairs().size());
  for (const auto& [name, value] : env.pairs()) lines.push_back(name + "=" + value);
  return lines;
}

// Pointers into `texts`, ended by a null pointer; valid while `texts` is unchanged.
inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace mireval::platform
