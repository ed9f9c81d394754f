// Commands that only the end-to-end tests and the bridge benchmark have: an echo, a worker
// thread that emits numbered events, and a mark: an event and then the answer, which the page
// must receive in that order.
#include <cstdint>
#include <cstdio>
#include <thread>

#include "app/command_table.hpp"

namespace mireval::app {
namespace {

const CommandRegistrar kRows{
    {"e2e_echo", {{"text", ArgKind::Text}}, Mode::Sync,
     [](CommandContext&, const Args& args) -> CommandResult { return Json(args.text(0)); }},
    {"e2e_emit", {{"count", ArgKind::U64}}, Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       const std::uint64_t count = args.u64(0);
       std::thread([app = ctx.app, count] {
         try {
           for (std::uint64_t n = 0; n < count; ++n) app.emit("e2e-tick", Json{{"n", n}});
         } catch (...) {
           std::fprintf(stderr, "e2e_emit: the worker failed\n");
         }
       }).detach();
       return Json(nullptr);
     }},
    {"e2e_mark", {{"n", ArgKind::U64}}, Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       ctx.app.emit("e2e-mark", Json(args.u64(0)));
       return Json(args.u64(0));
     }},
};

}  // namespace
}  // namespace mireval::app
