#include "commands/terminal/terminal_commands.hpp"

#include "commands/terminal/terminal_reader.hpp"

namespace mireval::terminal {

void write_terminal(TerminalState& state, std::uint64_t id, std::string data, TerminalSession::Written written) {
  auto session = find_session(state, id);
  if (!session) return written(std::unexpected(terminal_missing_error(id)));
  session->write(std::move(data), std::move(written));
}

std::expected<void, std::string> resize_terminal(TerminalState& state, std::uint64_t id, std::uint16_t cols,
                                                 std::uint16_t rows) {
  auto session = find_session(state, id);
  if (!session) return std::unexpected(terminal_missing_error(id));
  return session->resize(platform::PtySize{rows, cols});
}

std::expected<void, std::string> kill_terminal(TerminalState& state, std::uint64_t id, const commands::AppHandle& app) {
  auto session = take_session(state, id);
  if (!session) return {};
  // Once killed, the session sends nothing more (its reader sends under the session's lock),
  // so what the withdrawal leaves in the queue is all of it that is on its way.
  session->kill();
  app.withdraw(terminal_output_event(id));
  return {};
}

std::expected<bool, std::string> terminal_has_exited(TerminalState& state, std::uint64_t id) {
  auto session = find_session(state, id);
  if (!session) return std::unexpected(terminal_missing_error(id));
  return session->has_exited();
}

std::expected<nlohmann::ordered_json, std::string> read_terminal_buffer(TerminalState& state, std::uint64_t id,
                                                                        std::optional<std::uint64_t> after_seq) {
  auto session = find_session(state, id);
  if (!session) return std::unexpected(terminal_missing_error(id));
  return session->snapshot(after_seq.value_or(0));
}

std::expected<void, std::string> attach_terminal_view(TerminalState& state, std::uint64_t id, std::uint64_t view) {
  auto session = find_session(state, id);
  if (!session) return std::unexpected(terminal_missing_error(id));
  session->attach_view(view);
  return {};
}

std::expected<void, std::string> detach_terminal_view(TerminalState& state, std::uint64_t id, std::uint64_t view) {
  if (auto session = find_session(state, id)) session->detach_view(view);
  return {};
}

std::expected<void, std::string> ack_terminal_output(TerminalState& state, std::uint64_t id, std::uint64_t view,
                                                     std::uint64_t seq) {
  if (auto session = find_session(state, id)) session->acknowledge_output(view, seq);
  return {};
}

}  // namespace mireval::terminal
