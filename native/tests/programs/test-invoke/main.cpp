// The harness with extra command rows that only the tests use, so the command surface's
// argument reading, modes and events can be exercised through the same program the tests use
// for the real commands.
#include <thread>

#include "app/command_table.hpp"
#include "platform/file_lock.hpp"
#include "platform/path_text.hpp"
#include "tools/invoke/harness.hpp"

namespace {

using namespace mireval::app;

template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Every kind of argument, answered back as read.
struct EchoArgs {
  std::string text;
  bool flag;
  std::uint16_t small;
  std::uint64_t big;
  std::optional<std::string> maybe_text;
  std::optional<bool> maybe_flag;
  std::optional<std::uint64_t> maybe_big;
  std::optional<std::vector<std::string>> list;
  static EchoArgs read(CallArgs& in) {
    return {in.text("text"),
            in.boolean("flag"),
            in.u16("small"),
            in.u64("big"),
            in.optional_text("maybeText"),
            in.optional_boolean("maybeFlag"),
            in.optional_u64("maybeBig"),
            in.optional_text_list("list")};
  }
};

struct AsyncEchoArgs {
  std::string text;
  std::optional<std::vector<std::string>> list;
  static AsyncEchoArgs read(CallArgs& in) { return {in.text("text"), in.optional_text_list("list")}; }
};

struct CountArgs {
  std::uint64_t count;
  static CountArgs read(CallArgs& in) { return {in.u64("count")}; }
};

struct PathArgs {
  std::string path;
  static PathArgs read(CallArgs& in) { return {in.text("path")}; }
};

struct SleepArgs {
  std::uint64_t ms;
  static SleepArgs read(CallArgs& in) { return {in.u64("ms")}; }
};

const CommandRegistrar kTestRows{
    command<EchoArgs>("test_echo", Mode::Sync,
                      [](CommandContext&, const EchoArgs& a) -> CommandResult {
                        return Json{{"text", a.text},
                                    {"flag", a.flag},
                                    {"small", a.small},
                                    {"big", a.big},
                                    {"maybeText", or_null(a.maybe_text)},
                                    {"maybeFlag", or_null(a.maybe_flag)},
                                    {"maybeBig", or_null(a.maybe_big)},
                                    {"list", or_null(a.list)}};
                      }),
    command<AsyncEchoArgs>("test_async_echo", Mode::Async,
                           [](CommandContext&, const AsyncEchoArgs& a) -> CommandResult {
                             return Json{{"text", a.text}, {"list", or_null(a.list)}};
                           }),
    // Emits `count` events from a worker thread while the command is still running.
    command<CountArgs>("test_emit", Mode::Sync,
                       [](CommandContext& ctx, const CountArgs& args) -> CommandResult {
                         const auto count = args.count;
                         std::thread worker([&] {
                           for (std::uint64_t i = 0; i < count; ++i) ctx.app.emit("test-progress", Json{{"n", i}});
                         });
                         worker.join();
                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                         return Json(count);
                       }),
    // Whether this process could take the file's lock (given up again at once): another
    // process's lock, seen from outside.
    command<PathArgs>("test_file_lock_free", Mode::Sync,
                      [](CommandContext&, const PathArgs& args) -> CommandResult {
                        auto lock =
                            mireval::platform::FileLock::try_acquire(mireval::platform::path_from_text(args.path));
                        if (!lock) return std::unexpected(lock.error().text());
                        return Json(lock->has_value());
                      }),
    command<SleepArgs>("test_sleep_async", Mode::Async,
                       [](CommandContext&, const SleepArgs& args) -> CommandResult {
                         std::this_thread::sleep_for(std::chrono::milliseconds(args.ms));
                         return Json(args.ms);
                       }),
};

}  // namespace

int main(int argc, char** argv) { return mireval::tools::run_invoke(argc, argv, CommandTable::global()); }
