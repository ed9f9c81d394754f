#include "commands/terminal/terminal_state.hpp"

#include <fmt/format.h>

namespace mireval::terminal {

std::shared_ptr<TerminalState> terminal_state_new() { return std::make_shared<TerminalState>(); }

std::string terminal_state_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal state: {}", detail); }
std::string terminal_buffers_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal buffers: {}", detail); }
std::string terminal_writer_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal writer: {}", detail); }
std::string terminal_process_lock_error(std::string_view detail) { return fmt::format("Failed to lock terminal process: {}", detail); }
std::string terminal_missing_error(std::uint64_t id) { return fmt::format("Terminal {} does not exist", id); }

}  // namespace mireval::terminal
