// The Win32 + WebView2 backend: the window, its web view on the local origin, the bridge's
// channel and the drain of the outgoing queue on the main thread's message loop. The runtime is
// reached through its loader, loaded from the program's folder when the program starts.
#include <windows.h>
#include <WebView2.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mireval/build_settings.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/system_text.hpp"
#include "platform/windows/wide.hpp"
#include "webview/application.hpp"
#include "webview/page_scripts.hpp"
#include "webview/win32/channel.hpp"
#include "webview/win32/com.hpp"
#include "webview/win32/file_drop.hpp"
#include "webview/win32/main_window.hpp"
#include "webview/win32/no_runtime_dialog.hpp"
#include "webview/win32/page_channel.hpp"
#include "webview/win32/page_files.hpp"
#include "webview/win32/ui_tasks.hpp"
#include "webview/win32/view_in_place.hpp"
#include "webview/win32/win32_desktop_services.hpp"

namespace mireval::webview {
namespace {

using namespace win32;

constexpr int kFailureExit = 101;
constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";
// The loader answers this when no runtime is installed.
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// State shared by the start-up steps and the callbacks of the main thread. It fills up in the
// order environment, window, controller, view, so a callback has to test the later ones before
// using them. Closing the window clears the controller, the view and the window again.
struct Host {
  const ApplicationSettings* settings = nullptr;
  Bridge* bridge = nullptr;
  UiTasks ui;
  HWND window = nullptr;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  int exit_code = 0;
  std::string failure;              // why start-up failed; the loop then ends
  std::string script;               // the last batch's script, its memory kept for the next
  bool start_page_pending = false;  // Navigate was called; its NavigationStarting is still to come
};

using platform::hresult_text;

// Start-up cannot go on: the window (if any) goes and the loop ends.
void fail(Host& host, std::string reason) {
  // The first reason is kept, since later failures are often only its consequences.
  if (host.failure.empty()) host.failure = std::move(reason);
  // Set before DestroyWindow, because the window's closed callback returns this code while the
  // window is being destroyed.
  host.exit_code = kFailureExit;
  if (host.window != nullptr) {
    DestroyWindow(host.window);
  } else {
    PostQuitMessage(kFailureExit);
  }
}

// Reached when the loader or its entry is missing, and when kNoRuntime comes back, either from the
// loader call itself or through its completion callback.
void no_runtime(Host& host, const std::string& why) {
  show_no_runtime_dialog();
  fail(host, "the WebView2 runtime cannot be found: " + why);
}

// A script for the page; `done` (if any) runs once the page has run it, or at once when it
// cannot be sent.
void run_script(Host& host, const std::string& script, std::function<void()> done) {
  // Both the completion handler and the failure path below can reach the callback. They share one
  // slot that is emptied before the call, so it runs at most once; an empty `done` is simply
  // skipped.
  auto once = std::make_shared<std::function<void()>>(std::move(done));
  const auto finish = [once] {
    if (auto fn = std::exchange(*once, nullptr)) fn();
  };
  if (!host.view) return finish();
  auto handler = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
      IID_ICoreWebView2ExecuteScriptCompletedHandler, "a script for the page", [finish](HRESULT, LPCWSTR) {
        finish();
        return S_OK;
      });
  if (FAILED(host.view->ExecuteScript(platform::to_wide(script).c_str(), handler.get()))) finish();
}

// Sends the queue's outgoing batches to the page. Each batch is reported done when its script has
// completed, or at once when there is no view, so that a closed window does not leave a batch
// pending.
void drain(Host& host) {
  host.bridge->queue().drain_turn([&host](const std::string& batch, OutgoingQueue::BatchDone done) {
    if (!host.view) return done();
    build_delivery_script(host.script, batch);
    // ExecuteScript gets a wide copy of the text, so host.script can be rebuilt for the next batch
    // while this one is still running.
    run_script(host, host.script, std::move(done));
  });
}

// Sorts a text message of the page into a drag report or a call. A call goes to the bridge
// together with its origin, and the reply returns to the page as a script that carries the call's
// id.
HRESULT on_message(Host& host, ICoreWebView2WebMessageReceivedEventArgs* args) {
  const std::string source = source_of(args);
  LPWSTR message = nullptr;
  // Only text messages belong to the channel.
  if (FAILED(args->TryGetWebMessageAsString(&message))) return S_OK;
  const std::string text = taken_text(message);
  auto parsed = parse_page_message(text);
  if (!parsed) {
    std::fprintf(stderr, "webview: a message of the page cannot be answered: %s\n", parsed.error().c_str());
    return S_OK;
  }
  const bool local = is_local_uri(source);
  if (const auto* drag = std::get_if<DragMessage>(&*parsed)) {
    // Drag reports do not pass through handle_message, so the origin is tested here, along with
    // the window's drag_drop setting.
    if (local && host.settings->window.drag_drop) report_drag(*host.bridge, host.settings->window.label, *drag, args);
    return S_OK;
  }
  // Whatever is not a drag is taken for a call. A further kind of message needs its own branch
  // above, or std::get throws here.
  const std::int64_t id = std::get<CallMessage>(*parsed).id;
  // A document of another origin is refused by the permission list, whatever it calls.
  const CallOrigin origin{host.settings->window.label, local};
  // The reply may come after the window has closed; run_script then finds no view and sends
  // nothing.
  host.bridge->handle_message(text, origin,
                              [&host, id](std::string reply) { run_script(host, answer_script(id, reply), nullptr); });
  return S_OK;
}

// Runs before the first navigation, because the engine applies changes of most of these settings
// only from the next navigation on.
void configure_settings(ICoreWebView2* view) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(settings.put())) || !settings) return;
  settings->put_IsScriptEnabled(TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
  // The page asks with confirm() before it deletes.
  settings->put_AreDefaultScriptDialogsEnabled(TRUE);
  settings->put_AreDevToolsEnabled(settings::kOverridesEnabled ? TRUE : FALSE);
  keep_view_in_place(settings.get());
}

// Registers the view's event handlers before any page is opened, so that the start page's own
// navigation, file requests and messages already meet them. One token variable serves all of them,
// since none is removed singly.
void add_handlers(Host& host) {
  EventRegistrationToken token{};
  ICoreWebView2* view = host.view.get();
  view->add_NavigationStarting(make_handler<ICoreWebView2NavigationStartingEventHandler>(
                                   IID_ICoreWebView2NavigationStartingEventHandler, "a navigation",
                                   [&host](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                     // The flag is read and cleared in one step: only the first
                                     // navigation after navigate() counts as the program's own,
                                     // and the next one is judged by the ordinary rules.
                                     guard_navigation(args, std::exchange(host.start_page_pending, false));
                                     return S_OK;
                                   })
                                   .get(),
                               &token);
  view->add_NewWindowRequested(make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
                                   IID_ICoreWebView2NewWindowRequestedEventHandler, "a new window",
                                   [&host](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                     refuse_new_window(args, *host.bridge);
                                     return S_OK;
                                   })
                                   .get(),
                               &token);
  view->add_ContentLoading(make_handler<ICoreWebView2ContentLoadingEventHandler>(
                               IID_ICoreWebView2ContentLoadingEventHandler, "a page load",
                               [&host](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                                 // This event comes when a document really begins to load. A
                                 // navigation cancelled in NavigationStarting does not get this
                                 // far, so the bridge keeps its state for the page that stays.
                                 host.bridge->reset_page();
                                 return S_OK;
                               })
                               .get(),
                           &token);
  // The engine raises WebResourceRequested only for addresses that match a filter, so without this
  // one the handler below would not be called and the page files would not be served.
  const std::wstring filter = platform::to_wide(std::string(kOrigin) + "/*");
  view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view->add_WebResourceRequested(make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
                                     IID_ICoreWebView2WebResourceRequestedEventHandler, "a page file request",
                                     [&host](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                                       // run_application has refused a null page table before the
                                       // loop starts, so it can be dereferenced here.
                                       answer_page_request(host.environment.get(), *host.settings->page, args);
                                       return S_OK;
                                     })
                                     .get(),
                                 &token);
  view->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler, "a page message",
          [&host](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return on_message(host, args); })
          .get(),
      &token);
}

std::vector<std::string> local_page_scripts(const Host& host) {
  std::vector<std::string> scripts =
      page_scripts(host.settings->first_script, channel_script(), host.bridge->plugins());
  // The view runs added scripts in every document it creates, frames included, which is why each
  // one is wrapped for the local origin.
  for (auto& script : scripts) script = local_only_script(script);
  return scripts;
}

void navigate(Host& host) {
  if (!host.view) return;  // the window went meanwhile
  const std::string address = start_address(host.settings->window.url);
  // Set before the call, so that NavigationStarting finds it whenever it is raised. A failed
  // Navigate takes it back; otherwise the next navigation, whoever began it, would pass as the
  // program's own.
  host.start_page_pending = true;
  if (HRESULT result = host.view->Navigate(platform::to_wide(address).c_str()); FAILED(result)) {
    host.start_page_pending = false;
    fail(host, fmt::format("cannot open {}: {}", address, hresult_text(result)));
  }
}

// The scripts go in first; the page is opened once the view has taken all of them, so that
// they run in its very first document.
void add_scripts_then_navigate(Host& host) {
  const auto scripts = local_page_scripts(host);
  // Counts the scripts still to be confirmed and is shared with the handlers, which outlive this
  // function. With three scripts it goes 3, 2, 1, 0, and the last confirmation opens the page. A
  // script refused in its callback is logged and counted too, so it does not hold the page back.
  auto waiting = std::make_shared<std::size_t>(scripts.size());
  for (const auto& script : scripts) {
    auto handler = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, "adding a page script",
        [&host, waiting](HRESULT result, LPCWSTR) {
          if (FAILED(result))
            std::fprintf(stderr, "webview: a page script was refused: %s\n", hresult_text(result).c_str());
          if (--*waiting == 0) navigate(host);
          return S_OK;
        });
    if (FAILED(host.view->AddScriptToExecuteOnDocumentCreated(platform::to_wide(script).c_str(), handler.get()))) {
      // The count can no longer reach zero, so confirmations that still arrive do not open the
      // page. If the second of three scripts fails here, one confirmation may come and the count
      // stops at 2.
      return fail(host, "cannot add the page's scripts");
    }
  }
}

// Gives a new controller the window's present size. Resize events that came before the controller
// existed were ignored, so without this call the view would keep its initial bounds until the next
// resize.
void fit_view(Host& host) {
  if (!host.controller || host.window == nullptr) return;
  RECT client{};
  GetClientRect(host.window, &client);
  host.controller->put_Bounds(client);
}

// Completes the view once the engine has made its controller: settings and handlers first, then
// size, visibility and focus, and the scripts and the page last.
HRESULT on_controller(Host& host, HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    // A success code without an object has no error of its own, so it is reported as E_POINTER.
    fail(host, "cannot create the web view: " + hresult_text(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  // The pointer is only lent for the duration of the callback; the host needs its own reference to
  // keep the view alive.
  host.controller = ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(controller->get_CoreWebView2(host.view.put())) || !host.view) {
    fail(host, "the web view has no page view");
    return S_OK;
  }
  configure_settings(host.view.get());
  add_handlers(host);
  EventRegistrationToken token{};
  // The engine reports these keys on the controller, not on the view, hence the registration here
  // and not in add_handlers.
  controller->add_AcceleratorKeyPressed(
      make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
          IID_ICoreWebView2AcceleratorKeyPressedEventHandler, "a key of the view",
          [](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            return take_navigation_keys(args);
          })
          .get(),
      &token);
  fit_view(host);
  controller->put_IsVisible(TRUE);
  controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  add_scripts_then_navigate(host);
  return S_OK;
}

// Makes the window and asks for a controller in it; on_controller continues when the engine
// answers. The window can be moved, resized, focused or closed before then, so the events test for
// the controller.
void open_window(Host& host) {
  MainWindowEvents events;
  events.resized = [&host](RECT client) {
    if (host.controller) host.controller->put_Bounds(client);
  };
  events.moved = [&host] {
    if (host.controller) host.controller->NotifyParentWindowPositionChanged();
  };
  events.focused = [&host] {
    if (host.controller) host.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  };
  events.closed = [&host] {
    // The controller is closed before its references go. Clearing the window handle makes a later
    // fail() or exit request post the quit message instead of destroying a window that is gone.
    if (host.controller) host.controller->Close();
    host.controller = nullptr;
    host.view = nullptr;
    host.window = nullptr;
    return host.exit_code;
  };
  auto window = create_main_window(host.settings->window, std::move(events));
  if (!window) return fail(host, window.error());
  host.window = *window;
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "creating the web view",
      [&host](HRESULT result, ICoreWebView2Controller* controller) { return on_controller(host, result, controller); });
  // A failure can show up here at once or later in the handler's result; both ways end in fail().
  if (HRESULT result = host.environment->CreateCoreWebView2Controller(host.window, handler.get()); FAILED(result)) {
    fail(host, "cannot create the web view: " + hresult_text(result));
  }
}

HRESULT on_environment(Host& host, HRESULT result, ICoreWebView2Environment* environment) {
  // Tested before the general failure, so that the user gets the dialog about the missing runtime.
  if (result == kNoRuntime) {
    no_runtime(host, hresult_text(result));
    return S_OK;
  }
  if (FAILED(result) || environment == nullptr) {
    fail(host, "cannot create the WebView2 environment: " + hresult_text(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  host.environment = ComPtr<ICoreWebView2Environment>::share(environment);
  open_window(host);
  return S_OK;
}

// The loader's entry, from the loader beside the program; none when it or its entry is missing.
std::expected<CreateEnvironment, std::string> load_loader() {
  const std::filesystem::path path = platform::current_executable_dir() / kLoaderName;
  // The library stays loaded, since the function pointer returned below is only valid as long as
  // the module is.
  HMODULE loader = LoadLibraryW(path.c_str());
  if (loader == nullptr) {
    return std::unexpected(
        fmt::format("cannot load {}: {}", platform::path_text(path), platform::last_os_error().text()));
  }
  auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (create == nullptr)
    return std::unexpected(platform::path_text(path) + " has no CreateCoreWebView2EnvironmentWithOptions");
  return create;
}

// Begins a chain in which each step starts from the completion callback of the one before:
// environment, controller, page scripts, page. The callbacks arrive through the message loop, so
// nothing here may wait for them.
void start(Host& host) {
  auto create = load_loader();
  if (!create) return no_runtime(host, create.error());
  std::error_code ignored;
  // An error is not final here: creating the environment gets the same folder and reports its own
  // failure.
  std::filesystem::create_directories(host.settings->data_dir, ignored);
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "creating the WebView2 environment",
      [&host](HRESULT result, ICoreWebView2Environment* environment) {
        return on_environment(host, result, environment);
      });
  // The first null selects the installed runtime rather than a fixed browser folder; the last null
  // keeps the default options.
  const HRESULT result = (*create)(nullptr, host.settings->data_dir.c_str(), nullptr, handler.get());
  if (result == kNoRuntime) return no_runtime(host, hresult_text(result));
  if (FAILED(result)) fail(host, "cannot create the WebView2 environment: " + hresult_text(result));
}

// Looks the function up at run time, because a direct import would stop the program from loading
// on a Windows without it; there the call is skipped. It has to run before the first window is
// made.
void become_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto set = user32 == nullptr ? nullptr
                               : reinterpret_cast<SetContext>(
                                     reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (set != nullptr) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

}  // namespace

// Prepares the main thread, connects the bridge to it and runs the message loop until the quit
// message. Returns the recorded reason if start-up failed, otherwise the exit code. `settings` and
// `bridge` are kept by address, so both must outlive the callbacks.
std::expected<int, std::string> run_application(const ApplicationSettings& settings, Bridge& bridge) {
  if (settings.page == nullptr) return std::unexpected("no page files");
  become_dpi_aware();
  // The web view and the dialogs live in the main thread's single-threaded apartment.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
    return std::unexpected("cannot initialise COM on the main thread");
  }
  // Lives until the process ends: callbacks of the loop refer to it to the last moment.
  auto& host = *new Host;
  host.settings = &settings;
  host.bridge = &bridge;
  // The task window must exist before the wake callback and the start task below can post to it.
  if (auto made = host.ui.create(); !made) return std::unexpected(made.error());
  auto& desktop = *new Win32DesktopServices(
      host.ui, [&host] { return host.window; },
      [&host](int code) {
        host.exit_code = code;
        if (host.window != nullptr) {
          DestroyWindow(host.window);
        } else {
          PostQuitMessage(code);
        }
      });
  bridge.set_desktop(&desktop);
  // The wake callback only posts, so the draining itself happens on the main thread, where the
  // view has to be used.
  bridge.queue().set_wake([&host] { host.ui.post([&host] { drain(host); }); });

  host.ui.post([&host] { start(host); });
  MSG message{};
  BOOL got = 0;
  // GetMessageW gives 0 for the quit message and -1 for an error, so a plain truth test would take
  // the error for a message.
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!host.failure.empty()) return std::unexpected(host.failure);
  return host.exit_code;
}

}  // namespace mireval::webview
