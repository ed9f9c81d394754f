// The table of application commands: each row names a command, its mode, and how it reads its
// arguments (by key, into a struct of its own) and runs its body. Every command module
// registers its own rows with a CommandRegistrar in a file of app/rows/, so modules never edit
// one shared list.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/managed_state.hpp"
#include "app/thread_pool.hpp"
#include "commands/app_handle.hpp"
#include "webview/call_args.hpp"

namespace mireval::app {

using Json = nlohmann::ordered_json;
using webview::CallArgs;

enum class Mode { Sync, Async };

// The synchronous commands of one lane run one at a time in arrival order, on a thread of the
// lane's own; lanes do not wait for each other.
enum class Lane {
  Terminal,     // the terminal sessions
  Environment,  // installs, mirrors, agent configuration: they change the same files and Path
  General,      // everything else
};

using CommandResult = std::expected<Json, std::string>;
// The answer of a call, given once, from any thread.
using Reply = std::function<void(CommandResult)>;

// What the framework gives a body besides its arguments.
struct CommandContext {
  const commands::AppHandle& app;
  ManagedState& state;
  // The pool for blocking work inside asynchronous commands.
  ThreadPool& blocking;
  // Takes over the call's answer, for a body that must not hold its lane while it waits: called
  // while the body runs, it makes the body's own result count for nothing, and the call is
  // answered when the reply is called.
  std::function<Reply()> answer_later;
};
// A call's arguments bound to its body, ready to run.
using BoundCommand = std::function<CommandResult(CommandContext&)>;

// A body's outcome as the command's answer: null for a body without a result, else its value;
// an error text stays the rejection.
template <typename T>
CommandResult answer_of(const std::expected<T, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  if constexpr (std::is_void_v<T>) {
    return Json(nullptr);
  } else {
    return Json(*outcome);
  }
}

struct CommandRow {
  std::string name;
  Mode mode;
  // Reads the call's arguments into the command's struct and binds them to its body; a
  // refused argument leaves the reader false.
  std::function<BoundCommand(webview::CallArgs&)> bind;
  Lane lane = Lane::General;  // of a synchronous command
  // False for a command whose answer the page reads apart from every event: the answer may
  // then overtake the events queued before it (see webview::Answer).
  bool answer_in_order = true;

  // The keys the command reads, in its order.
  std::vector<std::string> argument_names() const;
};

// The arguments of a command that reads none.
struct NoArgs {
  static NoArgs read(webview::CallArgs&) { return {}; }
};

// A row whose arguments are the struct `A`, read by its `static A read(CallArgs&)`; `body`
// takes (CommandContext&, const A&), or only the context when `A` is NoArgs.
template <typename A = NoArgs, typename Body>
CommandRow command(std::string name, Mode mode, Body body, Lane lane = Lane::General) {
  auto bind = [body = std::move(body)](webview::CallArgs& in) -> BoundCommand {
    return [body, args = A::read(in)](CommandContext& context) -> CommandResult {
      if constexpr (std::is_invocable_v<const Body&, CommandContext&>) {
        return body(context);
      } else {
        return body(context, args);
      }
    };
  };
  return CommandRow{std::move(name), mode, std::move(bind), lane};
}

// `row` with its answer out of order (see CommandRow::answer_in_order).
inline CommandRow answered_out_of_order(CommandRow row) {
  row.answer_in_order = false;
  return row;
}

class CommandTable {
 public:
  // The table that the registrars of app/rows fill in.
  static CommandTable& global();

  void add(CommandRow row);
  // Exact, case-sensitive match of the whole name.
  const CommandRow* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, CommandRow, std::less<>> rows_;
};

// Registers rows in the global table during static initialisation.
struct CommandRegistrar {
  CommandRegistrar(std::initializer_list<CommandRow> rows);
};

}  // namespace mireval::app
