#include "commands/shared/reg_program.hpp"

#include "base/text.hpp"
#include "commands/shared/hidden_run.hpp"
#include "platform/environment_change.hpp"
#include "platform/reg_listing.hpp"

namespace mireval::commands {

std::expected<platform::ProcessOutput, platform::OsError> run_reg(std::vector<std::string> args) {
  const bool changes = !args.empty() && (args.front() == "add" || args.front() == "delete");
  auto output = run_hidden("reg", std::move(args));
  // Unlike the system's own tools, reg tells nobody: programs started later from Explorer would
  // see the change only after the next sign-in.
  if (changes && output && output->exit_code == 0) platform::announce_environment_change();
  return output;
}

std::string reg_said(const platform::ProcessOutput& output) {
  const std::string err = platform::decode_reg_listing(output.stderr_bytes);
  if (auto trimmed = base::trim(err); !trimmed.empty()) return std::string(trimmed);
  return std::string(base::trim(platform::decode_reg_listing(output.stdout_bytes)));
}

}  // namespace mireval::commands
