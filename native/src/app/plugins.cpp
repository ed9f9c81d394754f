#include "app/plugins.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "commands/shared/app_paths.hpp"
#include "mireval/build_settings.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/system_open.hpp"
#include "webview/plugins/clipboard.hpp"
#include "webview/plugins/dialog.hpp"
#include "webview/plugins/http_plugin.hpp"
#include "webview/plugins/process.hpp"
#include "webview/plugins/store.hpp"
#include "webview/plugins/updater_plugin.hpp"

namespace mireval::app {
namespace {

std::expected<void, std::string> record_url(const std::filesystem::path& log, const std::string& url) {
  std::ofstream out(log, std::ios::app | std::ios::binary);
  out << url << '\n';
  if (!out.flush()) return std::unexpected("cannot record the address in " + platform::path_text(log));
  return {};
}

// Once the system's installer has the update, the application ends at once so that the
// installer can replace its files; nothing is stopped or saved.
void end_for_update() {
  std::fflush(nullptr);
  std::_Exit(0);
}

webview::InstanceStarter instance_starter(std::vector<std::string> arguments) {
  return [arguments = std::move(arguments)]() -> std::expected<void, std::string> {
    platform::ProcessRequest request;
    request.program = platform::path_text(platform::current_executable());
    if (request.program.empty()) return std::unexpected("the running program's file is unknown");
    request.args = arguments;
    request.creation_flags = 0;  // a window of its own, as a normal start
    auto started = platform::start_detached(request);
    if (!started) return std::unexpected(started.error().text());
    return {};
  };
}

std::unique_ptr<webview::Plugin> make_plugin(std::string_view name, const std::vector<std::string>& arguments,
                                             const PluginSeams& seams) {
  if (name == "shell") return std::make_unique<webview::ShellPlugin>(url_opener(seams));
  if (name == "dialog") return std::make_unique<webview::DialogPlugin>(seams.folder_choice);
  if (name == "process") return std::make_unique<webview::ProcessPlugin>(instance_starter(arguments));
  if (name == "clipboard-manager") return std::make_unique<webview::ClipboardPlugin>();
  // Its scope comes with each call, from the permission list.
  if (name == "http") return std::make_unique<webview::HttpPlugin>();
  if (name == "updater") return std::make_unique<webview::UpdaterPlugin>(end_for_update);
  // "store". The page itself keeps its state in local storage; the store serves other callers.
  return std::make_unique<webview::StorePlugin>(commands::app_data_dir());
}

}  // namespace

PluginSeams plugin_seams_from_environment() {
  PluginSeams seams;
  if (!settings::kOverridesEnabled) return seams;
  seams.folder_choice = platform::env_store::get("MIREVAL_TEST_FOLDER_CHOICE");
  if (auto log = platform::env_store::get("MIREVAL_TEST_OPENED_URLS"); log && !log->empty()) {
    seams.opened_urls = platform::path_from_text(*log);
  }
  return seams;
}

webview::UrlOpener url_opener(const PluginSeams& seams) {
  if (seams.opened_urls) {
    return [log = *seams.opened_urls](const std::string& url) { return record_url(log, url); };
  }
  return [](const std::string& url) -> std::expected<void, std::string> {
    auto opened = platform::open_with_system_handler(url);
    if (!opened) return std::unexpected(opened.error().text());
    return {};
  };
}

void register_plugins(webview::Bridge& bridge, std::vector<std::string> arguments, const PluginSeams& seams) {
  for (std::string_view name : kPluginOrder) bridge.plugins().add(make_plugin(name, arguments, seams));
  bridge.set_new_window_handler(
      [opener = url_opener(seams)](const std::string& url) { webview::open_new_window_link(url, opener); });
}

}  // namespace mireval::app
