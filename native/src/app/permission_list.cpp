#include "app/permission_list.hpp"

#include <fmt/format.h>

#include <vector>

namespace mireval::app {
namespace {

struct Grant {
  std::string_view prefix;
  std::vector<std::string_view> commands;
};

// What the page of the window "main" may call, by plug-in.
const std::vector<Grant>& grants() {
  static const std::vector<Grant> kGrants = {
      {"plugin:path|",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"plugin:event|", {"listen", "unlisten", "emit", "emit_to"}},
      {"plugin:window|", {"get_all_windows",    "scale_factor",
                          "inner_position",     "outer_position",
                          "inner_size",         "outer_size",
                          "is_fullscreen",      "is_minimized",
                          "is_maximized",       "is_focused",
                          "is_decorated",       "is_resizable",
                          "is_maximizable",     "is_minimizable",
                          "is_closable",        "is_visible",
                          "is_enabled",         "title",
                          "current_monitor",    "primary_monitor",
                          "monitor_from_point", "available_monitors",
                          "cursor_position",    "theme",
                          "is_always_on_top",   "activity_name",
                          "scene_identifier",   "internal_toggle_maximize"}},
      {"plugin:webview|", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"plugin:app|",
       {"version", "name", "framework_version", "identifier", "bundle_type", "supports_multiple_windows",
        "register_listener", "remove_listener"}},
      {"plugin:image|", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"plugin:resources|", {"close"}},
      {"plugin:menu|",
       {"new",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "create_default",
        "set_as_app_menu",
        "set_as_window_menu",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "set_as_windows_menu_for_nsapp",
        "set_as_help_menu_for_nsapp",
        "is_checked",
        "set_checked",
        "set_icon"}},
      {"plugin:tray|",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"plugin:clipboard-manager|", {"read_text", "write_text"}},
      {"plugin:dialog|", {"message", "save", "open"}},
      {"plugin:http|", {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}},
      {"plugin:process|", {"exit", "restart"}},
      {"plugin:shell|", {"open"}},
      {"plugin:store|",
       {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values", "entries", "length",
        "reload", "save"}},
      {"plugin:updater|", {"check", "download", "install", "download_and_install"}},
  };
  return kGrants;
}

}  // namespace

PagePermissionList build_page_permission_list() {
  PagePermissionList list;
  list.window = "main";
  for (const Grant& grant : grants()) {
    for (std::string_view command : grant.commands) list.granted.insert(fmt::format("{}{}", grant.prefix, command));
  }
  // Every http and https address.
  list.http_scope.urls = {"https://**", "http://**"};
  return list;
}

std::expected<webview::CallScope, std::string> permit_page_call(const PagePermissionList& list, std::string_view name,
                                                                const webview::CallOrigin& origin) {
  const auto refused = [&] { return std::unexpected(fmt::format("Command {} not allowed by ACL", name)); };
  if (!origin.local) return refused();
  if (!name.starts_with("plugin:")) return webview::CallScope{};
  if (origin.window_label != list.window || !list.granted.contains(name)) return refused();
  if (name.starts_with("plugin:http|")) return list.http_scope;
  return webview::CallScope{};
}

}  // namespace mireval::app
