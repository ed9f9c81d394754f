#include "app/application_context.hpp"

#include "platform/build_settings.hpp"

namespace mireval::app {
namespace {

webview::WindowSettings main_window() {
  webview::WindowSettings window;
  window.label = "main";
  window.title = "MirevalAgent助手 - Dravelo出品";
  window.url = "index.html";
  window.width = 1366;
  window.height = 768;
  window.min_width = 800;
  window.min_height = 600;
  window.center = true;
  window.resizable = true;
  window.maximized = false;
  window.visible = true;
  window.decorations = true;
  window.drag_drop = true;
  return window;
}

}  // namespace

ApplicationContext build_generated_context(webview::EmbeddedPageTable page) {
  ApplicationContext context;
  context.product_name = "MirevalAgent助手";
  context.version = "0.4.0";
  context.identifier = "com.quillfen.app";
  context.windows.push_back(main_window());
  nlohmann::ordered_json updater = nlohmann::ordered_json::object();
  updater["active"] = true;
  updater["endpoints"] = nlohmann::ordered_json::array({platform::setting_value(settings::UPDATE_ENDPOINT)});
  updater["pubkey"] = platform::setting_value(settings::UPDATE_PUBKEY);
  context.plugin_settings = nlohmann::ordered_json::object();
  context.plugin_settings["updater"] = std::move(updater);
  context.page = std::move(page);
  context.permissions = build_page_permission_list();
  const auto icon = window_icon_rgba();
  context.default_window_icon = webview::Icon{32, std::vector<std::uint8_t>(icon.begin(), icon.end())};
  return context;
}

}  // namespace mireval::app
