// The session-history commands: the agents' conversation logs and the pinned project folders.
#include "app/command_table.hpp"
#include "commands/session_history/pinned_projects.hpp"
#include "commands/session_history/session_delete.hpp"
#include "commands/session_history/session_listing.hpp"

namespace mireval::app {
namespace {

namespace sh = session_history;

struct ProviderArgs {
  std::string provider;
  static ProviderArgs read(CallArgs& in) { return {in.text("provider")}; }
};

struct DeleteArgs {
  std::string provider;
  std::string session_id;
  std::string jsonl_path;
  static DeleteArgs read(CallArgs& in) { return {in.text("provider"), in.text("sessionId"), in.text("jsonlPath")}; }
};

struct PinArgs {
  std::string provider;
  std::string project_path;
  bool pinned;
  static PinArgs read(CallArgs& in) { return {in.text("provider"), in.text("projectPath"), in.boolean("pinned")}; }
};

const CommandRegistrar kRows{
    command<ProviderArgs>("list_session_history", Mode::Sync,
                          [](CommandContext&, const ProviderArgs& args) -> CommandResult {
                            auto items = sh::list_session_history(args.provider);
                            if (!items) return std::unexpected(items.error());
                            Json answer = Json::array();
                            for (const auto& item : *items) answer.push_back(sh::to_json(item));
                            return answer;
                          }),
    command<DeleteArgs>("delete_session_history", Mode::Sync,
                        [](CommandContext&, const DeleteArgs& args) -> CommandResult {
                          auto deleted = sh::delete_session_history(args.provider, args.session_id, args.jsonl_path);
                          if (!deleted) return std::unexpected(deleted.error());
                          return Json(nullptr);
                        }),
    command<PinArgs>("set_session_project_pinned", Mode::Sync,
                     [](CommandContext&, const PinArgs& args) -> CommandResult {
                       return answer_of(sh::set_session_project_pinned(args.provider, args.project_path, args.pinned));
                     }),
    command<ProviderArgs>("list_pinned_session_projects", Mode::Sync,
                          [](CommandContext&, const ProviderArgs& args) -> CommandResult {
                            return answer_of(sh::list_pinned_session_projects(args.provider));
                          }),
};

}  // namespace
}  // namespace mireval::app
