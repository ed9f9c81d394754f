#include "platform/curl/env_proxy.hpp"

#include <initializer_list>

namespace mireval::platform {
namespace {

std::string first_set(const Environment& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = env.get(name); value && !value->empty()) return *value;
  }
  return {};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

ProxyChoice proxy_from_environment(std::string_view url, const Environment& env) {
  ProxyChoice choice;
  if (starts_with_ignoring_case(url, "https:")) {
    choice.proxy = first_set(env, {"https_proxy", "HTTPS_PROXY"});
  } else if (starts_with_ignoring_case(url, "http:")) {
    choice.proxy = first_set(env, {"http_proxy"});
  }
  if (choice.proxy.empty()) choice.proxy = first_set(env, {"all_proxy", "ALL_PROXY"});
  choice.no_proxy = first_set(env, {"no_proxy", "NO_PROXY"});
  return choice;
}

}  // namespace mireval::platform
