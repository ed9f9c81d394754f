#include "commands/shared/reg_program.hpp"

#include "base/text.hpp"
#include "commands/shared/hidden_run.hpp"
#include "platform/reg_listing.hpp"

namespace mireval::commands {

std::expected<platform::ProcessOutput, platform::OsError> run_reg(std::vector<std::string> args) {
  return run_hidden("reg", std::move(args));
}

std::string reg_said(const platform::ProcessOutput& output) {
  const std::string err = platform::decode_reg_listing(output.stderr_bytes);
  if (auto trimmed = base::trim(err); !trimmed.empty()) return std::string(trimmed);
  return std::string(base::trim(platform::decode_reg_listing(output.stdout_bytes)));
}

}  // namespace mireval::commands
