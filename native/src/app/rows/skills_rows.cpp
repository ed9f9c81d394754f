// install_skill_package: asynchronous; the download, the digest and the unpacking block, so
// they run on the pool for blocking work while the task waits for their answer.
#include <future>

#include "app/command_table.hpp"
#include "commands/skills/skill_install.hpp"

namespace mireval::app {
namespace {

struct SkillInstallArgs {
  skills::SkillInstallRequest request;
  static SkillInstallArgs read(CallArgs& in) {
    return {{in.text("projectPath"), in.text("packageUrl"), in.optional_text("sha256"),
             in.optional_text_list("installDirs")}};
  }
};

CommandResult install_skill_package(CommandContext& ctx, const SkillInstallArgs& args) {
  auto answer = std::make_shared<std::promise<CommandResult>>();
  auto done = answer->get_future();
  ctx.blocking.submit([answer, request = args.request] {
    try {
      auto result = skills::install_skill_package(request);
      answer->set_value(result ? CommandResult(skills::to_json(*result)) : std::unexpected(result.error()));
    } catch (const std::exception& e) {
      answer->set_value(std::unexpected(std::string("install_skill_package failed: ") + e.what()));
    } catch (...) {
      answer->set_value(std::unexpected(std::string("install_skill_package failed")));
    }
  });
  return done.get();
}

const CommandRegistrar kRows{
    command<SkillInstallArgs>("install_skill_package", Mode::Async, install_skill_package),
};

}  // namespace
}  // namespace mireval::app
