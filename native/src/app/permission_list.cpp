#include "app/permission_list.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace mireval::app {
namespace {

struct Grant {
  std::string_view prefix;
  std::vector<std::string_view> commands;
  bool http_scope = false;  // each command takes the next scope id with the HTTP allow list
};

// The capability of the window "main", resolved: grants in their order, and in each the
// commands in the order of their permission set.
const std::vector<Grant>& grants() {
  static const std::vector<Grant> kGrants = {
      {"plugin:path|",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"plugin:event|", {"listen", "unlisten", "emit", "emit_to"}},
      {"plugin:window|",
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
        "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"}},
      {"plugin:webview|", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"plugin:app|",
       {"version", "name", "framework_version", "identifier", "bundle_type", "supports_multiple_windows",
        "register_listener", "remove_listener"}},
      {"plugin:image|", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"plugin:resources|", {"close"}},
      {"plugin:menu|",
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
        "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
        "set_checked", "set_icon"}},
      {"plugin:tray|",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"plugin:clipboard-manager|", {"read_text", "write_text"}},
      {"plugin:dialog|", {"message", "save", "open"}},
      {"plugin:http|", {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}, true},
      {"plugin:process|", {"exit", "restart"}},
      {"plugin:shell|", {"open"}},
      {"plugin:store|",
       {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values", "entries", "length",
        "reload", "save"}},
      {"plugin:updater|", {"check", "download", "install", "download_and_install"}},
  };
  return kGrants;
}

PermissionScope http_scope() {
  PermissionScope scope;
  scope.allow = {nlohmann::ordered_json{{"url", "https://**"}}, nlohmann::ordered_json{{"url", "http://**"}}};
  return scope;
}

bool matches_any(const std::vector<std::string>& patterns, std::string_view label) {
  for (const auto& pattern : patterns) {
    if (glob_match(pattern, label)) return true;
  }
  return false;
}

// The class "[...]" at the start of `pattern` (just after "["): whether `c` is in it, and
// where the class ends; nothing when it is not closed.
std::optional<std::pair<bool, std::size_t>> match_class(std::string_view pattern, char c) {
  std::size_t i = 0;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool found = false;
  bool first = true;
  for (; i < pattern.size(); ++i, first = false) {
    if (pattern[i] == ']' && !first) return std::pair{found != negated, i + 1};
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      if (pattern[i] <= c && c <= pattern[i + 2]) found = true;
      i += 2;
    } else if (pattern[i] == c) {
      found = true;
    }
  }
  return std::nullopt;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    const std::string_view rest = pattern.substr(std::min(pattern.find_first_not_of('*'), pattern.size()));
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (glob_match(rest, text.substr(skip))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern.front() == '?') return glob_match(pattern.substr(1), text.substr(1));
  if (pattern.front() == '[') {
    if (auto cls = match_class(pattern.substr(1), text.front())) {
      return cls->first && glob_match(pattern.substr(1 + cls->second), text.substr(1));
    }
  }
  return pattern.front() == text.front() && glob_match(pattern.substr(1), text.substr(1));
}

PagePermissionList build_page_permission_list() {
  PagePermissionList list;
  std::uint64_t next_scope = 1;
  for (const Grant& grant : grants()) {
    for (std::string_view command : grant.commands) {
      PermissionEntry entry{true, {"main"}, {}, std::nullopt};
      if (grant.http_scope) {
        entry.scope_id = next_scope++;
        list.command_scopes[*entry.scope_id] = http_scope();
      }
      list.allowed[fmt::format("{}{}", grant.prefix, command)].push_back(std::move(entry));
    }
  }
  return list;
}

std::optional<std::vector<const PermissionEntry*>> check_page_call(const PagePermissionList& list,
                                                                   std::string_view name,
                                                                   const webview::CallOrigin& origin) {
  if (list.denied.contains(name)) return std::nullopt;
  auto it = list.allowed.find(name);
  if (it == list.allowed.end()) return std::nullopt;
  std::vector<const PermissionEntry*> matching;
  for (const PermissionEntry& entry : it->second) {
    // Remote entries would match a remote page by their URL pattern; there are none.
    if (!entry.local || !origin.local) continue;
    if (matches_any(entry.windows, origin.window_label)) matching.push_back(&entry);
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

std::expected<webview::CallScope, std::string> permit_page_call(const PagePermissionList& list,
                                                                std::string_view name,
                                                                const webview::CallOrigin& origin) {
  const bool plugin_call = name.starts_with("plugin:");
  // Without an application manifest the application's commands pass from its own page.
  if (!plugin_call && origin.local && !list.has_app_manifest) return webview::CallScope{};
  auto entries = check_page_call(list, name, origin);
  if (!entries) return std::unexpected(fmt::format("Command {} not allowed by ACL", name));
  webview::CallScope scope;
  for (const PermissionEntry* entry : *entries) {
    if (!entry->scope_id) continue;
    auto found = list.command_scopes.find(*entry->scope_id);
    if (found == list.command_scopes.end()) continue;
    scope.allow.insert(scope.allow.end(), found->second.allow.begin(), found->second.allow.end());
    scope.deny.insert(scope.deny.end(), found->second.deny.begin(), found->second.deny.end());
  }
  return scope;
}

}  // namespace mireval::app
