// One call of the page, as the framework hands it to a handler, and its answer.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace mireval::webview {

using Json = nlohmann::ordered_json;

// The answer of one call: on success the value as JSON text; on failure the rejection value
// as JSON text (for commands a JSON string with the error text).
// An answer out of order may reach the page before events queued ahead of it: for a call whose
// answer the page reads apart from every event (an acknowledgement's), so that it never cuts a
// batch of output short.
struct Answer {
  bool ok = false;
  std::string json;
  bool in_order = true;
};

// Called exactly once per call, from any thread.
using Responder = std::function<void(Answer)>;

// Deeper JSON documents are refused before parsing: the JSON parser and writer recurse.
inline constexpr int kMaxJsonDepth = 128;
bool json_too_deep(std::string_view text);

Answer ok_answer(const Json& value);
Answer error_answer(const std::string& text);

// Where a call comes from: the calling window's label and whether the page is the
// application's own local page.
struct CallOrigin {
  std::string window_label;
  bool local = true;
};

// What the permission check grants a permitted call: for the HTTP plug-in's commands the
// address patterns it may request (plugins/http_scope.hpp), for every other call nothing.
struct CallScope {
  std::vector<std::string> urls;
};

}  // namespace mireval::webview
