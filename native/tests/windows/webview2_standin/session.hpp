// What one run of the program has to do with the stand-in: the page script it plays, which
// instance of the program this is (a restart appends to the same log), the objects the
// backend holds, and what the backend sent to the page.
#pragma once

#include <string>
#include <vector>

#include "objects.hpp"

namespace mireval::webview2_standin {

struct Session {
  Json script = Json::object();
  int instance = 1;
  Ref<ICoreWebView2Environment14> environment;
  Controller* controller = nullptr;  // kept alive by the backend's references
  WebView* webview = nullptr;
  Ref<ICoreWebView2_27> webview_ref;
  std::wstring start_uri;
  // False plays a runtime too old to report a navigation's kind ("navigation_kind": false).
  bool reports_navigation_kind = true;
  bool playing = false;
  // Every text the backend sent towards the page (scripts run, messages posted), in order.
  std::vector<std::string> sent;
};

Session& session();

// Reads the script and counts the instances logged before this one. Once per process.
void open_session();

// Starts the page's steps once the backend has navigated to its start page.
void start_player();
// Something the waiting step may wait for happened: look again, later.
void wake_player();

// Text for the log.
std::string utf8(std::wstring_view wide);
std::wstring wide(std::string_view text);

}  // namespace mireval::webview2_standin
