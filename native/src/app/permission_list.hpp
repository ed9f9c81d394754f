// PagePermissionList: what this application grants its own page in the window "main": the
// plug-in commands it may call, and the addresses the HTTP plug-in may request for it.
// Built-in data, built once at start-up and read-only after.
#pragma once

#include <expected>
#include <set>
#include <string>
#include <string_view>

#include "webview/call.hpp"

namespace mireval::app {

struct PagePermissionList {
  std::string window;                          // the one window whose page is granted anything
  std::set<std::string, std::less<>> granted;  // full call names: "plugin:{name}|{command}"
  webview::CallScope http_scope;               // the scope of the HTTP plug-in's commands
};

PagePermissionList build_page_permission_list();

// The bridge's check: the scope a permitted call may use, or the refusal text
// "Command {} not allowed by ACL". Application commands (no "plugin:" prefix) pass from the
// application's own page in any window; plug-in commands only when granted, from the local
// page of the list's window.
std::expected<webview::CallScope, std::string> permit_page_call(const PagePermissionList& list, std::string_view name,
                                                                const webview::CallOrigin& origin);

}  // namespace mireval::app
