// The session-history commands: the agents' conversation logs and the pinned project folders.
#include "app/command_table.hpp"
#include "commands/session_history/pinned_projects.hpp"
#include "commands/session_history/session_delete.hpp"
#include "commands/session_history/session_listing.hpp"

namespace mireval::app {
namespace {

namespace sh = session_history;

const CommandRegistrar kRows{
    {"list_session_history",
     {{"provider", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       auto items = sh::list_session_history(args.text(0));
       if (!items) return std::unexpected(items.error());
       Json answer = Json::array();
       for (const auto& item : *items) answer.push_back(sh::to_json(item));
       return answer;
     }},
    {"delete_session_history",
     {{"provider", ArgKind::Text}, {"sessionId", ArgKind::Text}, {"jsonlPath", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       auto deleted = sh::delete_session_history(args.text(0), args.text(1), args.text(2));
       if (!deleted) return std::unexpected(deleted.error());
       return Json(nullptr);
     }},
    {"set_session_project_pinned",
     {{"provider", ArgKind::Text}, {"projectPath", ArgKind::Text}, {"pinned", ArgKind::Boolean}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       return answer_of(sh::set_session_project_pinned(args.text(0), args.text(1), args.boolean(2)));
     }},
    {"list_pinned_session_projects",
     {{"provider", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult {
       return answer_of(sh::list_pinned_session_projects(args.text(0)));
     }},
};

}  // namespace
}  // namespace mireval::app
