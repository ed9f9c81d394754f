#include "commands/shared/hidden_run.hpp"

namespace mireval::commands {

std::expected<platform::ProcessOutput, platform::OsError> run_hidden(std::string program,
                                                                     std::vector<std::string> args) {
  platform::ProcessRequest request;
  request.program = std::move(program);
  request.args = std::move(args);
  request.creation_flags = platform::kCreateNoWindow;
  return platform::run_process(request);
}

}  // namespace mireval::commands
