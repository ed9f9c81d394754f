#include "webview/plugins/shell.hpp"

#include <fmt/format.h>

#include "webview/call_args.hpp"

namespace mireval::webview {
namespace {

bool is_word_byte(unsigned char c) {
  // ASCII letters, digits and "_"; bytes of non-ASCII characters count as letters.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool has_control_character(std::string_view text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

bool shell_may_open(std::string_view url) {
  if (has_control_character(url)) return false;
  for (std::string_view prefix : {"https://", "http://", "mailto:", "tel:"}) {
    if (!url.starts_with(prefix)) continue;
    const std::string_view rest = url.substr(prefix.size());
    return rest.size() >= 2 && is_word_byte(static_cast<unsigned char>(rest.front()));
  }
  return false;
}

bool open_new_window_link(const std::string& url, const UrlOpener& opener) {
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  if (!web || !shell_may_open(url) || !opener) return false;
  return opener(url).has_value();
}

Answer ShellPlugin::open(const Json& payload) const {
  CallArgs in("open", payload);
  const std::string path = in.text("path");
  // Opening with a program of the page's choosing would run that program: never allowed.
  if (in.present("with") != nullptr) in.reject("with", "opening with a chosen program is not allowed");
  if (!in) return error_answer(in.error());
  if (!shell_may_open(path)) {
    return error_answer(
        fmt::format("the address {} may not be opened: only http, https, mailto and tel addresses are", path));
  }
  auto opened = opener_(path);
  return opened ? ok_answer(nullptr) : error_answer(opened.error());
}

bool ShellPlugin::handle(PluginCall& call) {
  if (call.command != "open") return false;
  call.respond(open(call.payload));
  return true;
}

}  // namespace mireval::webview
