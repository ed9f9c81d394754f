// Commands that only the end-to-end tests and the bridge benchmark have: an echo, a worker
// thread that emits numbered events, and a mark: an event and then the answer, which the page
// must receive in that order.
#include <cstdint>
#include <cstdio>
#include <thread>

#include "app/command_table.hpp"

namespace mireval::app {
namespace {

struct EchoArgs {
  std::string text;
  static EchoArgs read(CallArgs& in) { return {in.text("text")}; }
};

struct EmitArgs {
  std::uint64_t count;
  static EmitArgs read(CallArgs& in) { return {in.u64("count")}; }
};

struct MarkArgs {
  std::uint64_t n;
  static MarkArgs read(CallArgs& in) { return {in.u64("n")}; }
};

const CommandRegistrar kRows{
    command<EchoArgs>("e2e_echo", Mode::Sync,
                      [](CommandContext&, const EchoArgs& args) -> CommandResult { return Json(args.text); }),
    command<EmitArgs>("e2e_emit", Mode::Sync,
                      [](CommandContext& ctx, const EmitArgs& args) -> CommandResult {
                        std::thread([app = ctx.app, count = args.count] {
                          try {
                            for (std::uint64_t n = 0; n < count; ++n) app.emit("e2e-tick", Json{{"n", n}});
                          } catch (...) {
                            std::fprintf(stderr, "e2e_emit: the worker failed\n");
                          }
                        }).detach();
                        return Json(nullptr);
                      }),
    command<MarkArgs>("e2e_mark", Mode::Sync,
                      [](CommandContext& ctx, const MarkArgs& args) -> CommandResult {
                        ctx.app.emit("e2e-mark", Json(args.n));
                        return Json(args.n);
                      }),
};

}  // namespace
}  // namespace mireval::app
