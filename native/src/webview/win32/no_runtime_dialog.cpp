#include "webview/win32/no_runtime_dialog.hpp"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "mireval/build_settings.hpp"
#include "platform/system_open.hpp"
#include "platform/windows/system_text.hpp"
#include "platform/windows/wide.hpp"
#include "webview/win32/com.hpp"

namespace mireval::webview::win32 {
namespace {

void log_texts() {
  std::fprintf(stderr, "task dialog title: %s\ntask dialog text: %s\ntask dialog link: %s\ntask dialog note: %s\n",
               kNoRuntimeTitle, kNoRuntimeText, kNoRuntimeLink, kNoRuntimeNote);
  std::fflush(stderr);
}

HRESULT CALLBACK on_notification(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  return guarded_call("the runtime dialog", [&]() -> HRESULT {
    if (notification == TDN_CREATED && settings::kOverridesEnabled) {
      log_texts();
      PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
    } else if (notification == TDN_HYPERLINK_CLICKED) {
      // The link is our own constant: the system's browser opens it.
      const auto url = platform::to_utf8(reinterpret_cast<const wchar_t*>(lparam));
      if (auto opened = platform::open_with_system_handler(url); !opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", url.c_str(), opened.error().text().c_str());
      }
    }
    return S_OK;
  });
}

}  // namespace

void show_no_runtime_dialog() {
  const std::wstring title = platform::to_wide(kNoRuntimeTitle);
  const std::wstring text = platform::to_wide(kNoRuntimeText);
  const std::wstring link =
      platform::to_wide(std::string("<a href=\"") + kNoRuntimeLink + "\">" + kNoRuntimeLinkText + "</a>");
  const std::wstring note = platform::to_wide(kNoRuntimeNote);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = text.c_str();
  config.pszContent = link.c_str();
  config.pszFooterIcon = TD_INFORMATION_ICON;
  config.pszFooter = note.c_str();
  config.pfCallback = on_notification;
  if (HRESULT result = TaskDialogIndirect(&config, nullptr, nullptr, nullptr); FAILED(result)) {
    std::fprintf(stderr, "task dialog failed: %s\n", platform::hresult_text(result).c_str());
    // Without the common controls' dialog the user still learns why: a plain message box.
    const std::wstring all = text + L"\n\n" + platform::to_wide(kNoRuntimeLink) + L"\n\n" + note;
    if (settings::kOverridesEnabled) {
      log_texts();
      return;
    }
    MessageBoxW(nullptr, all.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
  }
}

}  // namespace mireval::webview::win32
