#include "commands/terminal/spawn_terminal.hpp"

#include <fmt/format.h>

#include <thread>

#include "commands/config/agent_terminal_env.hpp"
#include "commands/terminal/pty_environment.hpp"
#include "commands/terminal/terminal_reader.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"

namespace mireval::terminal {
namespace {

std::string working_folder(const std::string& cwd) {
  if (!cwd.empty() && cwd != "~") return cwd;
  auto home = platform::home_dir();
  return home ? platform::path_text(*home) : std::string();
}

platform::PtyCommand shell_command(const SpawnRequest& request) {
  platform::PtyCommand command;
  command.program = "powershell";
  command.args = {"-NoLogo", "-NoProfile", "-ExecutionPolicy", "Bypass"};
  command.cwd = working_folder(request.cwd);
  command.env = pty_environment();
  for (std::string_view name : config::withheld_session_variables()) command.env.remove(name);
  if (request.agent) {
    for (const auto& [name, value] : config::agent_terminal_env(*request.agent)) command.env.set(name, value);
  }
  return command;
}

// Opens the console, starts the shell and registers the session with its reader thread.
std::expected<std::shared_ptr<TerminalSession>, std::string> start_session(const commands::AppHandle& app,
                                                                           TerminalState& state,
                                                                           const SpawnRequest& request,
                                                                           const ConsoleOpener& open_console) {
  auto console = open_console(platform::PtySize{request.rows, request.cols});
  if (!console) return std::unexpected(fmt::format("Failed to create PTY: {}", console.error()));

  auto child = (*console)->spawn(shell_command(request));
  if (!child) return std::unexpected(fmt::format("Failed to start shell: {}", child.error()));
  // Nothing of a failed start keeps running.
  auto fail = [&](std::string text) {
    (void)(*child)->kill();
    return std::unexpected(std::move(text));
  };
  auto reader = (*console)->take_reader();
  if (!reader) return fail(fmt::format("Failed to get PTY reader: {}", reader.error()));
  auto writer = (*console)->take_writer();
  if (!writer) return fail(fmt::format("Failed to get PTY writer: {}", writer.error()));
  auto input = TerminalInput::start(std::move(*writer));
  if (!input) return fail(fmt::format("Failed to start terminal input: {}", input.error()));

  const std::uint64_t id = state.next_id.fetch_add(1);
  auto session = std::make_shared<TerminalSession>(id, std::move(*console), std::move(*child), std::move(*input));
  try {
    add_session(state, session);
  } catch (const std::exception& e) {
    // No memory for its entry: the session is stopped again.
    session->kill();
    return std::unexpected(fmt::format("Failed to lock terminal state: {}", e.what()));
  }
  try {
    std::thread(terminal_reader_loop, app, std::move(*reader), session).detach();
  } catch (const std::exception& e) {
    (void)take_session(state, id);
    session->kill();
    return std::unexpected(fmt::format("Failed to start terminal reader: {}", e.what()));
  }
  return session;
}

}  // namespace

void spawn_terminal(const commands::AppHandle& app, TerminalState& state, const SpawnRequest& request,
                    SpawnAnswer answer, const ConsoleOpener& open_console) {
  auto session = start_session(app, state, request, open_console);
  if (!session) return answer(std::unexpected(session.error()));
  const std::uint64_t id = (*session)->id();
  if (!request.command || request.command->empty()) return answer(id);
  (*session)->type_first_command(*request.command, [answer, id] { answer(id); });
}

}  // namespace mireval::terminal
