#include "webview/plugins/process.hpp"

#include <cstdint>

#include "webview/bridge.hpp"
#include "webview/call_args.hpp"

namespace mireval::webview {
namespace {

std::expected<int, std::string> exit_code(const Json& payload) {
  CallArgs in("exit", payload);
  const Json* code = in.present("code");
  if (code == nullptr) return 0;
  if (!code->is_number_integer() || (code->is_number_unsigned() && code->get<std::uint64_t>() > INT32_MAX) ||
      code->get<std::int64_t>() < INT32_MIN || code->get<std::int64_t>() > INT32_MAX) {
    in.reject("code", "expected a 32-bit integer");
    return std::unexpected(in.error());
  }
  return static_cast<int>(code->get<std::int64_t>());
}

}  // namespace

std::optional<Answer> ProcessPlugin::end(const std::string& command, const Json& payload,
                                         DesktopServices* desktop) const {
  int code = 0;
  if (command == "exit") {
    auto given = exit_code(payload);
    if (!given) return error_answer(given.error());
    code = *given;
  }
  if (desktop == nullptr) return error_answer("no event loop to end");
  if (command == "restart") {
    auto started = start_instance_ ? start_instance_() : std::unexpected(std::string("no way to start a new instance"));
    if (!started) return error_answer("cannot restart the application: " + started.error());
  }
  // Not answered: the page ends with the process.
  desktop->exit(code);
  return std::nullopt;
}

bool ProcessPlugin::handle(PluginCall& call) {
  if (call.command != "exit" && call.command != "restart") return false;
  if (auto answer = end(call.command, call.payload, call.bridge.desktop())) call.respond(std::move(*answer));
  return true;
}

}  // namespace mireval::webview
