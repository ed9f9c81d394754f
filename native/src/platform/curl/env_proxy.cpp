#include "platform/curl/env_proxy.hpp"

#include <initializer_list>
#include <vector>

#include "base/ascii_case.hpp"
#include "base/text.hpp"

namespace mireval::platform {
namespace {

std::string first_set(const Environment& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = env.get(name); value && !value->empty()) return *value;
  }
  return {};
}

std::string_view scheme_of(std::string_view url) {
  if (base::starts_with_ignoring_case(url, "https:")) return "https";
  if (base::starts_with_ignoring_case(url, "http:")) return "http";
  return {};
}

// The trimmed, non-empty parts of a ";"-separated list.
std::vector<std::string_view> list_items(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    const std::string_view item = base::trim(list.substr(0, end));
    if (!item.empty()) items.push_back(item);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  return items;
}

void append_listed(std::string& list, std::string_view item) {
  if (item.empty()) return;
  if (!list.empty()) list.push_back(',');
  list.append(item);
}

}  // namespace

ProxyChoice proxy_from_environment(std::string_view url, const Environment& env) {
  ProxyChoice choice;
  const std::string_view scheme = scheme_of(url);
  if (scheme == "https") {
    choice.proxy = first_set(env, {"https_proxy", "HTTPS_PROXY"});
  } else if (scheme == "http") {
    choice.proxy = first_set(env, {"http_proxy"});
  }
  if (choice.proxy.empty()) choice.proxy = first_set(env, {"all_proxy", "ALL_PROXY"});
  choice.no_proxy = first_set(env, {"no_proxy", "NO_PROXY"});
  return choice;
}

ProxyChoice proxy_from_system_settings(std::string_view url, const SystemProxySettings& settings) {
  const std::string_view scheme = scheme_of(url);
  std::string_view for_all;
  std::string_view for_scheme;
  for (const std::string_view item : list_items(settings.server)) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      if (for_all.empty()) for_all = item;
      continue;
    }
    const std::string_view key = base::trim(item.substr(0, equals));
    // The key is the scheme, in any letter case.
    if (!scheme.empty() && for_scheme.empty() && base::equal_ignoring_case(key, scheme)) {
      for_scheme = base::trim(item.substr(equals + 1));
    }
  }
  ProxyChoice choice;
  const std::string_view server = !for_scheme.empty() ? for_scheme : for_all;
  if (!server.empty())
    choice.proxy = (server.find("://") == std::string_view::npos ? "http://" : "") + std::string(server);
  for (const std::string_view item : list_items(settings.bypass)) {
    if (item.starts_with("*.") && item.find_first_of("*?", 1) == std::string_view::npos) {
      append_listed(choice.no_proxy, item.substr(1));
    } else if (item.find_first_of("*?<") == std::string_view::npos) {
      append_listed(choice.no_proxy, item);
    }
  }
  return choice;
}

ProxyChoice choose_proxy(std::string_view url, const Environment& env,
                         const std::optional<SystemProxySettings>& system) {
  ProxyChoice choice = proxy_from_environment(url, env);
  if (!choice.proxy.empty() || !system) return choice;
  ProxyChoice from_system = proxy_from_system_settings(url, *system);
  append_listed(from_system.no_proxy, choice.no_proxy);
  return from_system;
}

}  // namespace mireval::platform
