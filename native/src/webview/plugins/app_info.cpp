#include "webview/plugins/app_info.hpp"

namespace mireval::webview {

bool AppInfoService::handle(PluginCall& call) {
  const std::string* answer = call.command == "version"      ? &info_.version
                              : call.command == "name"       ? &info_.name
                              : call.command == "identifier" ? &info_.identifier
                                                             : nullptr;
  if (answer == nullptr) return false;
  call.respond(ok_answer(Json(*answer)));
  return true;
}

}  // namespace mireval::webview
