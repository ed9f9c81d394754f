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

struct SpawnArgs {
  terminal::SpawnRequest request;
  static SpawnArgs read(CallArgs& in) {
    return {{in.text("cwd"), in.optional_text("command"), in.optional_text("agent"), in.u16("cols"), in.u16("rows")}};
  }
};

struct WriteArgs {
  std::uint64_t id;
  std::string data;
  static WriteArgs read(CallArgs& in) { return {in.u64("id"), in.text("data")}; }
};

struct ResizeArgs {
  std::uint64_t id;
  std::uint16_t cols;
  std::uint16_t rows;
  static ResizeArgs read(CallArgs& in) { return {in.u64("id"), in.u16("cols"), in.u16("rows")}; }
};

struct SessionArgs {
  std::uint64_t id;
  static SessionArgs read(CallArgs& in) { return {in.u64("id")}; }
};

struct BufferArgs {
  std::uint64_t id;
  std::optional<std::uint64_t> after_seq;
  static BufferArgs read(CallArgs& in) { return {in.u64("id"), in.optional_u64("afterSeq")}; }
};

struct ViewArgs {
  std::uint64_t id;
  std::uint64_t view;
  static ViewArgs read(CallArgs& in) { return {in.u64("id"), in.u64("view")}; }
};

struct AckArgs {
  std::uint64_t id;
  std::uint64_t view;
  std::uint64_t seq;
  static AckArgs read(CallArgs& in) { return {in.u64("id"), in.u64("view"), in.u64("seq")}; }
};

const CommandRegistrar kRows{
    command<SpawnArgs>(
        "spawn_terminal", Mode::Sync,
        [](CommandContext& ctx, const SpawnArgs& args) -> CommandResult {
          terminal::spawn_terminal(
              ctx.app, ctx.state.get<TerminalState>(), args.request,
              [reply = ctx.answer_later()](std::expected<std::uint64_t, std::string> id) { reply(answer_of(id)); });
          return Json(nullptr);
        },
        Lane::Terminal),
    command<WriteArgs>(
        "write_terminal", Mode::Sync,
        [](CommandContext& ctx, const WriteArgs& args) -> CommandResult {
          terminal::write_terminal(
              ctx.state.get<TerminalState>(), args.id, args.data,
              [reply = ctx.answer_later()](std::expected<void, std::string> written) { reply(answer_of(written)); });
          return Json(nullptr);
        },
        Lane::Terminal),
    command<ResizeArgs>(
        "resize_terminal", Mode::Sync,
        [](CommandContext& ctx, const ResizeArgs& args) -> CommandResult {
          return answer_of(terminal::resize_terminal(ctx.state.get<TerminalState>(), args.id, args.cols, args.rows));
        },
        Lane::Terminal),
    command<SessionArgs>(
        "kill_terminal", Mode::Sync,
        [](CommandContext& ctx, const SessionArgs& args) -> CommandResult {
          return answer_of(terminal::kill_terminal(ctx.state.get<TerminalState>(), args.id, ctx.app));
        },
        Lane::Terminal),
    command<SessionArgs>(
        "terminal_has_exited", Mode::Sync,
        [](CommandContext& ctx, const SessionArgs& args) -> CommandResult {
          return answer_of(terminal::terminal_has_exited(ctx.state.get<TerminalState>(), args.id));
        },
        Lane::Terminal),
    command<BufferArgs>(
        "read_terminal_buffer", Mode::Sync,
        [](CommandContext& ctx, const BufferArgs& args) -> CommandResult {
          return terminal::read_terminal_buffer(ctx.state.get<TerminalState>(), args.id, args.after_seq);
        },
        Lane::Terminal),
    // Internal calls of the page's terminal view, beside the commands: its hold on the
    // session's output.
    command<ViewArgs>(
        "attach_terminal_view", Mode::Sync,
        [](CommandContext& ctx, const ViewArgs& args) -> CommandResult {
          return answer_of(terminal::attach_terminal_view(ctx.state.get<TerminalState>(), args.id, args.view));
        },
        Lane::Terminal),
    command<ViewArgs>(
        "detach_terminal_view", Mode::Sync,
        [](CommandContext& ctx, const ViewArgs& args) -> CommandResult {
          return answer_of(terminal::detach_terminal_view(ctx.state.get<TerminalState>(), args.id, args.view));
        },
        Lane::Terminal),
    // The page reads nothing of its answer but that it came: the answer goes out of order, so
    // the acknowledgements of a flood never cut its batches of output short.
    answered_out_of_order(command<AckArgs>(
        "ack_terminal_output", Mode::Sync,
        [](CommandContext& ctx, const AckArgs& args) -> CommandResult {
          return answer_of(terminal::ack_terminal_output(ctx.state.get<TerminalState>(), args.id, args.view, args.seq));
        },
        Lane::Terminal)),
};

}  // namespace
}  // namespace mireval::app
