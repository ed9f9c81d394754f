#include "platform/system_open.hpp"

#include "platform/process.hpp"

namespace mireval::platform {

std::expected<void, OsError> open_with_system_handler(const std::string& url) {
  // xdg-open waits for some handlers: it is started and left running.
  ProcessRequest request;
  request.program = "xdg-open";
  request.args = {url};
  return start_detached(request);
}

}  // namespace mireval::platform
