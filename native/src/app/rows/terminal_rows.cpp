// The terminal commands: sessions in pseudo consoles with their output buffers and events. They
// have a lane of their own, and the two that wait for a session's input thread (a first command
// typed, input written) answer from that thread, so a program that stops reading holds up no
// other command.
#include "app/command_table.hpp"
#include "commands/terminal/spawn_terminal.hpp"
#include "commands/terminal/terminal_commands.hpp"

namespace mireval::app {
namespace {

using terminal::TerminalState;

const CommandRegistrar kRows{
    {"spawn_terminal",
     {{"cwd", ArgKind::Text},
      {"command", ArgKind::OptionalText},
      {"agent", ArgKind::OptionalText},
      {"cols", ArgKind::U16},
      {"rows", ArgKind::U16}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       terminal::SpawnRequest request{args.text(0), args.optional_text(1), args.optional_text(2), args.u16(3), args.u16(4)};
       terminal::spawn_terminal(ctx.app, ctx.state.get<TerminalState>(), request,
                                [reply = ctx.answer_later()](std::expected<std::uint64_t, std::string> id) {
                                  reply(answer_of(id));
                                });
       return Json(nullptr);
     },
     Lane::Terminal},
    {"write_terminal",
     {{"id", ArgKind::U64}, {"data", ArgKind::Text}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       terminal::write_terminal(ctx.state.get<TerminalState>(), args.u64(0), args.text(1),
                                [reply = ctx.answer_later()](std::expected<void, std::string> written) {
                                  reply(answer_of(written));
                                });
       return Json(nullptr);
     },
     Lane::Terminal},
    {"resize_terminal",
     {{"id", ArgKind::U64}, {"cols", ArgKind::U16}, {"rows", ArgKind::U16}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       return answer_of(
           terminal::resize_terminal(ctx.state.get<TerminalState>(), args.u64(0), args.u16(1), args.u16(2)));
     },
     Lane::Terminal},
    {"kill_terminal",
     {{"id", ArgKind::U64}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       return answer_of(terminal::kill_terminal(ctx.state.get<TerminalState>(), args.u64(0)));
     },
     Lane::Terminal},
    {"terminal_has_exited",
     {{"id", ArgKind::U64}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       return answer_of(terminal::terminal_has_exited(ctx.state.get<TerminalState>(), args.u64(0)));
     },
     Lane::Terminal},
    {"read_terminal_buffer",
     {{"id", ArgKind::U64}, {"afterSeq", ArgKind::OptionalU64}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       return terminal::read_terminal_buffer(ctx.state.get<TerminalState>(), args.u64(0), args.optional_u64(1));
     },
     Lane::Terminal},
};

}  // namespace
}  // namespace mireval::app
