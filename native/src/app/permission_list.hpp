// PagePermissionList: which plug-in commands the page may call, from which window and kind of
// page, and within which scope. Built-in data, resolved once at start-up and read-only after.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "webview/call.hpp"

namespace mireval::app {

struct PermissionEntry {
  // Local: the application's own page. A remote context would carry a URL pattern; this
  // application grants none.
  bool local = true;
  std::vector<std::string> windows;   // glob patterns matched against the window's label
  std::vector<std::string> webviews;  // glob patterns matched against the web view's label
  std::optional<std::uint64_t> scope_id;
};

struct PermissionScope {
  std::vector<nlohmann::ordered_json> allow;
  std::vector<nlohmann::ordered_json> deny;
};

struct PagePermissionList {
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> denied;
  std::map<std::uint64_t, PermissionScope> command_scopes;
  std::map<std::string, PermissionScope, std::less<>> global_scopes;
  bool has_app_manifest = false;
};

// The list of this application: every entry local, for the window "main" only.
PagePermissionList build_page_permission_list();

// The entries that permit the call, in their order, or nothing when it is not permitted.
std::optional<std::vector<const PermissionEntry*>> check_page_call(const PagePermissionList& list,
                                                                   std::string_view name,
                                                                   const webview::CallOrigin& origin);

// The bridge's check: the scope values a permitted call may use, or the refusal text
// "Command {} not allowed by ACL". Application commands (no "plugin:" prefix) from the
// application's own page pass untested.
std::expected<webview::CallScope, std::string> permit_page_call(const PagePermissionList& list,
                                                                std::string_view name,
                                                                const webview::CallOrigin& origin);

// Glob match of a label: "*" any run, "?" one character, "[...]" a class ("[!...]" negated).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace mireval::app
