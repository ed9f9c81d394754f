// The task dialog shown when the WebView2 runtime cannot be found: what is missing, where to get
// it, and that an installation for another user account does not count. It waits for the user.
// In the test build it writes its texts to standard error as soon as it exists and closes itself.
#pragma once

namespace mireval::webview::win32 {

// The dialog's texts, written once.
inline constexpr const char* kNoRuntimeTitle = "MirevalAgent助手 无法启动";
inline constexpr const char* kNoRuntimeText =
    "找不到 Microsoft Edge WebView2 运行时，程序无法打开窗口。请先安装 WebView2 运行时，然后重新启动本程序。";
inline constexpr const char* kNoRuntimeLink = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr const char* kNoRuntimeLinkText = "打开 WebView2 运行时下载页面";
inline constexpr const char* kNoRuntimeNote =
    "如果已经安装过 WebView2 运行时，它可能只为另一个用户账户安装，当前账户无法使用；请在当前账户下重新安装。";

void show_no_runtime_dialog();

}  // namespace mireval::webview::win32
