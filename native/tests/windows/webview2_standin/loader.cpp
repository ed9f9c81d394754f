// The loader's exports, answered as the runtime's loader answers them: with no runtime
// installed (the script's "runtime": "absent") the environment cannot be created and the
// version cannot be read, both with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
#include "session.hpp"

namespace mireval::webview2_standin {
namespace {

// ERROR_FILE_NOT_FOUND is 2, so this is 0x80070002.
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// A script with no "runtime" entry counts as "present"; just the exact text "absent" turns the
// runtime off.
bool runtime_absent() { return session().script.value("runtime", "present") == "absent"; }

// Both creation exports end here. The return value tells only whether the request was accepted;
// the environment, or a scripted failure, reaches the handler later from posted work.
HRESULT create_environment(PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  open_session();
  Session& s = session();
  // Logged ahead of every check, so a refused call leaves its event too. Null folders are logged
  // as JSON null and are kept away from utf8().
  log_event("instance", {{"instance", s.instance},
                         {"process", GetCurrentProcessId()},
                         {"browser_folder", browser_folder ? Json(utf8(browser_folder)) : Json(nullptr)},
                         {"user_data_folder", user_data_folder ? Json(utf8(user_data_folder)) : Json(nullptr)},
                         {"options", options != nullptr}});
  // This comes before the handler check: with the runtime absent, a null handler still gets the
  // file-not-found answer and not E_POINTER.
  if (runtime_absent()) {
    log_event("environment-answer", {{"hresult", hresult_text(kNoRuntime)}});
    return kNoRuntime;
  }
  if (!handler) return E_POINTER;
  if (!bind_runtime_thread()) return note_wrong_thread("CreateCoreWebView2EnvironmentWithOptions");
  // The posted work runs apart from this call, so it carries its own Ref to the handler and its
  // own copy of the failure text.
  Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
  const std::string failure = s.script.value("environment", "");
  post([done, failure] {
    if (!failure.empty()) {
      // The script gives the code in hexadecimal: "80004005" becomes E_FAIL.
      const auto hr = static_cast<HRESULT>(std::stoul(failure, nullptr, 16));
      log_event("environment-failed", {{"hresult", hresult_text(hr)}});
      done->lpVtbl->Invoke(done.get(), hr, nullptr);
      return;
    }
    // Stored before the handler is invoked, because the handler may go on to create a controller
    // whose view answers get_Environment from the session.
    session().environment = Environment::make();
    const HRESULT hr = done->lpVtbl->Invoke(done.get(), S_OK,
                                            reinterpret_cast<ICoreWebView2Environment*>(session().environment.get()));
    // The caller already has S_OK, so a failing handler can only be noted here.
    if (FAILED(hr)) note_handler_failed("CreateCoreWebView2EnvironmentCompleted", hr);
  });
  return S_OK;
}

HRESULT version_string(LPWSTR* version) {
  open_session();
  if (!version) return E_POINTER;
  *version = nullptr;
  if (runtime_absent()) return kNoRuntime;
  *version = task_string(L"130.0.0.0");
  return *version ? S_OK : E_OUTOFMEMORY;
}

// Runs `body`, keeping every exception inside the stand-in.
template <class Body>
HRESULT guarded(const char* where, Body body) {
  // An exception must not cross the extern "C" boundary into a caller that expects an HRESULT.
  try {
    return body();
  } catch (...) {
    note_failure(where);
    return E_UNEXPECTED;
  }
}

}  // namespace
}  // namespace mireval::webview2_standin

using namespace mireval::webview2_standin;

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  return guarded("CreateCoreWebView2EnvironmentWithOptions", [&] {
    return create_environment(browserExecutableFolder, userDataFolder, environmentOptions, environmentCreatedHandler);
  });
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  return guarded("CreateCoreWebView2Environment",
                 [&] { return create_environment(nullptr, nullptr, nullptr, environmentCreatedHandler); });
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
  return guarded("GetAvailableCoreWebView2BrowserVersionString", [&] { return version_string(versionInfo); });
}

// On detach, Windows passes a non-null last argument when the process is ending and null when the
// DLL is merely unloaded by FreeLibrary.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID process_ending) {
  // The process's end, for a test that follows a restart from one instance to the next.
  if (reason == DLL_PROCESS_DETACH && process_ending) log_process_exit();
  return TRUE;
}
