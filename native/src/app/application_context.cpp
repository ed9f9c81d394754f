#include "app/application_context.hpp"

#include <stdexcept>

#include "base/build_settings.hpp"
#include "base/url.hpp"

namespace mireval::app {
namespace {

// The development server: plain http on this machine, with a port.
bool is_loopback_http_url(std::string_view url) {
  const auto parts = base::parse_url(url);
  return parts && parts->scheme == "http" && parts->host == "localhost" && !parts->port.empty();
}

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
  context.description = "AI Agent 开发环境一键安装工具";
  context.windows.push_back(main_window());
  context.dev_url = "http://localhost:1420/";
  if (!is_loopback_http_url(context.dev_url)) throw std::invalid_argument("the development address is not a URL");
  context.page_folder = "../dist";
  context.icon_list = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                       "icons/icon.ico"};
  nlohmann::ordered_json updater = nlohmann::ordered_json::object();
  updater["active"] = true;
  updater["endpoints"] = nlohmann::ordered_json::array({base::setting_value(settings::UPDATE_ENDPOINT)});
  updater["pubkey"] = base::setting_value(settings::UPDATE_PUBKEY);
  context.plugin_settings = nlohmann::ordered_json::object();
  context.plugin_settings["updater"] = std::move(updater);
  context.page = std::move(page);
  auto version = parse_semantic_version(context.version);
  if (!version) throw std::invalid_argument("the version is not a semantic version");
  context.package = PackageInfo{context.product_name, *version, "you", context.description, "kovrin-agent-assistant"};
  context.permissions = build_page_permission_list();
  const auto icon = window_icon_rgba();
  context.default_window_icon = webview::Icon{32, std::vector<std::uint8_t>(icon.begin(), icon.end())};
  return context;
}

}  // namespace mireval::app
