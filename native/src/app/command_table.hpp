// The table of application commands: each row names a command, the arguments it reads (keys
// and kinds, in reading order), its mode and its body. Every command module registers its own
// rows with a CommandRegistrar in a file of app/rows/, so modules never edit one shared list.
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
#include <variant>
#include <vector>

#include "app/managed_state.hpp"
#include "app/thread_pool.hpp"
#include "commands/app_handle.hpp"

namespace mireval::app {

using Json = nlohmann::ordered_json;

enum class ArgKind {
  Text,
  BorrowedText,  // a text whose type error names "a borrowed string"
  Boolean,
  U16,
  U64,
  OptionalText,
  OptionalBoolean,
  OptionalU64,
  OptionalTextList,
};

struct ArgSpec {
  std::string key;
  ArgKind kind;
};

enum class Mode { Sync, Async };

// The synchronous commands of one lane run one at a time in arrival order, on a thread of the
// lane's own; lanes do not wait for each other.
enum class Lane {
  Terminal,     // the terminal sessions
  Environment,  // installs, mirrors, agent configuration: they change the same files and Path
  General,      // everything else
};

// The decoded arguments of one call, by position in the row's list. An absent optional is
// std::monostate.
class Args {
 public:
  using Value = std::variant<std::monostate, std::string, bool, std::uint64_t, std::vector<std::string>>;

  explicit Args(std::vector<Value> values) : values_(std::move(values)) {}

  const std::string& text(std::size_t i) const { return std::get<std::string>(values_.at(i)); }
  bool boolean(std::size_t i) const { return std::get<bool>(values_.at(i)); }
  std::uint64_t u64(std::size_t i) const { return std::get<std::uint64_t>(values_.at(i)); }
  std::uint16_t u16(std::size_t i) const { return static_cast<std::uint16_t>(u64(i)); }
  std::optional<std::string> optional_text(std::size_t i) const;
  std::optional<bool> optional_boolean(std::size_t i) const;
  std::optional<std::uint64_t> optional_u64(std::size_t i) const;
  std::optional<std::vector<std::string>> optional_text_list(std::size_t i) const;

 private:
  std::vector<Value> values_;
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
using CommandBody = std::function<CommandResult(CommandContext&, const Args&)>;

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
  std::vector<ArgSpec> args;
  Mode mode;
  CommandBody body;
  Lane lane = Lane::General;  // of a synchronous command
};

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
