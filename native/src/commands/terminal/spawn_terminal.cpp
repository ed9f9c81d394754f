#include "commands/terminal/spawn_terminal.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "commands/config/agent_terminal_env.hpp"
#include "commands/terminal/terminal_reader.hpp"
#include "platform/known_folders.hpp"
#include "platform/pty_environment.hpp"

namespace mireval::terminal {
namespace {

constexpr auto kFirstCommandDelay = std::chrono::milliseconds(200);

std::string working_folder(const std::string& cwd) {
  if (!cwd.empty() && cwd != "~") return cwd;
  auto home = platform::home_dir();
  return home ? home->string() : std::string();
}

platform::PtyCommand shell_command(const SpawnRequest& request) {
  platform::PtyCommand command;
  command.program = "powershell";
  command.args = {"-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass"};
  command.cwd = working_folder(request.cwd);
  command.env = platform::pty_environment();
  if (request.agent) {
    for (const auto& [name, value] : config::agent_terminal_env(*request.agent)) command.env.set(name, value);
  }
  return command;
}

// Stops a shell whose start cannot be completed: nothing of a failed start keeps running.
void kill_shell(ChildCell& child) {
  (void)child.with([](auto& process) { (void)process->kill(); });
}

// Takes back what was registered for a start that failed after registering (the shell is
// killed by the caller). Lock order: terminals, then buffers.
void unregister(TerminalState& state, std::uint64_t id) {
  (void)state.terminals->with([&](auto& map) { map.erase(id); });
  (void)state.buffers->with([&](auto& map) { map.erase(id); });
}

// Types the first command into the session: waits 200 ms, then writes it and a carriage
// return (a failed write or flush is ignored). Errors only for a poisoned lock.
std::expected<void, std::string> type_first_command(TerminalState& state, std::uint64_t id, const std::string& text) {
  auto typed = state.terminals->with([&](auto& map) -> std::expected<void, std::string> {
    auto it = map.find(id);
    if (it == map.end()) return {};  // the output has already ended
    auto written = it->second.writer->with([&](auto& writer) {
      std::this_thread::sleep_for(kFirstCommandDelay);
      if (writer->write_all(text + "\r")) (void)writer->flush();
    });
    if (!written) {
      // Still inside the terminals lock: the session goes (the caller kills its shell).
      map.erase(it);
      return std::unexpected(terminal_writer_lock_error(written.error()));
    }
    return {};
  });
  if (!typed) return std::unexpected(terminal_state_lock_error(typed.error()));
  return *typed;
}

}  // namespace

std::expected<std::uint64_t, std::string> spawn_terminal(const commands::AppHandle& app, TerminalState& state,
                                                         const SpawnRequest& request, const ConsoleOpener& open_console) {
  auto console = open_console(platform::PtySize{request.rows, request.cols});
  if (!console) return std::unexpected(fmt::format("Failed to create PTY: {}", console.error()));

  auto started = (*console)->spawn(shell_command(request));
  if (!started) return std::unexpected(fmt::format("Failed to start shell: {}", started.error()));
  auto child = std::make_shared<ChildCell>(std::move(*started));

  auto reader = (*console)->take_reader();
  if (!reader) {
    kill_shell(*child);
    return std::unexpected(fmt::format("Failed to get PTY reader: {}", reader.error()));
  }
  auto writer = (*console)->take_writer();
  if (!writer) {
    kill_shell(*child);
    return std::unexpected(fmt::format("Failed to get PTY writer: {}", writer.error()));
  }

  const std::uint64_t id = state.next_id.fetch_add(1);
  TerminalHandle handle{std::move(*console), std::make_shared<WriterCell>(std::move(*writer)), child};
  auto registered = state.terminals->with([&](auto& map) { map.insert_or_assign(id, std::move(handle)); });
  if (!registered) {
    kill_shell(*child);
    return std::unexpected(terminal_state_lock_error(registered.error()));
  }
  auto buffered = state.buffers->with([&](auto& map) { map.insert_or_assign(id, TerminalBuffer{}); });
  if (!buffered) {
    kill_shell(*child);
    unregister(state, id);
    return std::unexpected(terminal_buffers_lock_error(buffered.error()));
  }

  try {
    std::thread(terminal_reader_loop, app, std::move(*reader), state.buffers, state.terminals, id).detach();
  } catch (const std::exception& e) {
    kill_shell(*child);
    unregister(state, id);
    return std::unexpected(fmt::format("Failed to start terminal reader: {}", e.what()));
  }

  if (request.command && !request.command->empty()) {
    if (auto typed = type_first_command(state, id, *request.command); !typed) {
      kill_shell(*child);
      unregister(state, id);
      return std::unexpected(typed.error());
    }
  }
  return id;
}

}  // namespace mireval::terminal
