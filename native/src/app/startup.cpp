#include "app/startup.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>

#include "app/command_surface.hpp"
#include "app/command_table.hpp"
#include "app/managed_state.hpp"
#include "app/page_settings.hpp"
#include "app/permission_list.hpp"
#include "app/plugins.hpp"
#include "app/webview_data_folder.hpp"
#include "commands/terminal/terminal_state.hpp"
#include "platform/stack_thread.hpp"
#include "webview/plugins/app_info.hpp"

namespace mireval::app {
namespace {

constexpr int kStartupFailureExit = 101;
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// Objects that live until the process ends, kept reachable so that leak checkers do not
// count them: threads that commands started may use them to the very end.
template <typename T, typename... Args>
T& keep_forever(Args&&... args) {
  static std::mutex mutex;
  static auto* roots = new std::vector<std::shared_ptr<void>>;
  auto value = std::make_shared<T>(std::forward<Args>(args)...);
  std::lock_guard lock(mutex);
  roots->push_back(value);
  return *value;
}

void report(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

webview::ApplicationSettings application_settings(const ApplicationContext& context, const StartupOptions& options) {
  webview::ApplicationSettings settings;
  // WebDriver sessions name the program by its executable's name.
  settings.name = "mireval-agent";
  settings.version = context.version;
  settings.window = context.windows.front();
  settings.icon = context.default_window_icon;
  settings.page = &context.page;
  settings.data_dir = webview_data_dir(context.identifier);
  settings.automation = options.automation;
  settings.first_script = page_settings_script();
  return settings;
}

}  // namespace

StartupOptions parse_startup_options(int argc, char** argv) {
  StartupOptions options;
  for (int i = 1; i < argc; ++i) {
    options.arguments.emplace_back(argv[i]);
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  return options;
}

int run(webview::EmbeddedPageTable page, const StartupOptions& options, const RunApplication& run_application) {
  auto& bridge = keep_forever<webview::Bridge>();
  register_plugins(bridge, options.arguments, plugin_seams_from_environment());
  std::shared_ptr<ManagedState> state = make_managed_state();
  commands::AppHandle handle(
      [&bridge](const std::string& event, const nlohmann::ordered_json& payload) { bridge.emit(event, payload); },
      [&bridge](const std::string& event) { bridge.withdraw_event(event); });
  auto& surface = keep_forever<CommandSurface>(CommandTable::global(), handle, state);
  // A page that goes away (a reload) holds no terminal session any more.
  bridge.set_page_reset_handler([state] {
    try {
      terminal::release_view_holds(state->get<terminal::TerminalState>());
    } catch (const std::exception& e) {
      report(fmt::format("releasing the terminal views failed: {}", e.what()));
    }
  });
  bridge.set_command_handler([&surface](const std::string& name, webview::Json payload, webview::Responder respond) {
    return surface.dispatch_command(name, std::move(payload), std::move(respond));
  });

  std::optional<ApplicationContext> context;
  std::string failure;
  auto started = platform::run_on_stack_thread(kContextStackBytes, [&] {
    try {
      context = build_generated_context(std::move(page));
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
  });
  if (!started) {
    report(fmt::format("unable to create thread with 8MiB stack: {}", started.error()));
    return kStartupFailureExit;
  }
  if (!context) {
    report(fmt::format("the generated context panicked during creation: {}", failure));
    return kStartupFailureExit;
  }
  // Handed over for good: the framework reads it to the end of the process.
  const auto& kept_context = keep_forever<ApplicationContext>(std::move(*context));
  bridge.core_services().add(std::make_unique<webview::AppInfoService>(
      webview::AppInfo{kept_context.product_name, kept_context.version, kept_context.identifier}));
  bridge.set_permission_check(
      [&list = kept_context.permissions](const std::string& name, const webview::CallOrigin& origin) {
        return permit_page_call(list, name, origin);
      });
  bridge.plugins().setup(kept_context.plugin_settings, kept_context.version);
  const auto& settings = keep_forever<webview::ApplicationSettings>(application_settings(kept_context, options));
  auto result = run_application(settings, bridge);
  if (!result) {
    report(fmt::format("Failed to setup app: {}", result.error()));
    return kStartupFailureExit;
  }
  return *result;
}

void run_and_exit(webview::EmbeddedPageTable page, int argc, char** argv, const RunApplication& run_application) {
  int code = kStartupFailureExit;
  try {
    code = run(std::move(page), parse_startup_options(argc, argv), run_application);
  } catch (const std::exception& e) {
    report(fmt::format("error while running application: {}", e.what()));
  } catch (...) {
    report("error while running application");
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace mireval::app
