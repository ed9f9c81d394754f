// The harness with extra command rows that only the tests use, so the command surface's
// decoding, modes and events can be exercised through the same program the tests use for the
// real commands.
#include <thread>

#include "app/command_table.hpp"
#include "tools/invoke/harness.hpp"

namespace {

using namespace mireval::app;

Json value_of(const Args& args, std::size_t i, ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::BorrowedText: return args.text(i);
    case ArgKind::Boolean: return args.boolean(i);
    case ArgKind::U16:
    case ArgKind::U64: return args.u64(i);
    case ArgKind::OptionalText: return args.optional_text(i) ? Json(*args.optional_text(i)) : Json(nullptr);
    case ArgKind::OptionalBoolean: return args.optional_boolean(i) ? Json(*args.optional_boolean(i)) : Json(nullptr);
    case ArgKind::OptionalU64: return args.optional_u64(i) ? Json(*args.optional_u64(i)) : Json(nullptr);
    case ArgKind::OptionalTextList:
      return args.optional_text_list(i) ? Json(*args.optional_text_list(i)) : Json(nullptr);
  }
  return nullptr;
}

CommandRow echo_row(std::string name, Mode mode, std::vector<ArgSpec> specs) {
  return {std::move(name), specs, mode, [specs](CommandContext&, const Args& args) -> CommandResult {
            Json out = Json::object();
            for (std::size_t i = 0; i < specs.size(); ++i) out[specs[i].key] = value_of(args, i, specs[i].kind);
            return out;
          }};
}

const CommandRegistrar kTestRows{
    echo_row("test_echo", Mode::Sync,
             {{"text", ArgKind::Text},
              {"flag", ArgKind::Boolean},
              {"small", ArgKind::U16},
              {"big", ArgKind::U64},
              {"maybeText", ArgKind::OptionalText},
              {"maybeFlag", ArgKind::OptionalBoolean},
              {"maybeBig", ArgKind::OptionalU64},
              {"list", ArgKind::OptionalTextList}}),
    echo_row("test_async_echo", Mode::Async, {{"text", ArgKind::Text}, {"list", ArgKind::OptionalTextList}}),
    // Emits `count` events from a worker thread while the command is still running.
    {"test_emit",
     {{"count", ArgKind::U64}},
     Mode::Sync,
     [](CommandContext& ctx, const Args& args) -> CommandResult {
       const auto count = args.u64(0);
       std::thread worker([&] {
         for (std::uint64_t i = 0; i < count; ++i) ctx.app.emit("test-progress", Json{{"n", i}});
       });
       worker.join();
       std::this_thread::sleep_for(std::chrono::milliseconds(50));
       return Json(count);
     }},
    {"test_sleep_async",
     {{"ms", ArgKind::U64}},
     Mode::Async,
     [](CommandContext&, const Args& args) -> CommandResult {
       std::this_thread::sleep_for(std::chrono::milliseconds(args.u64(0)));
       return Json(args.u64(0));
     }},
};

}  // namespace

int main(int argc, char** argv) { return mireval::tools::run_invoke(argc, argv, CommandTable::global()); }
