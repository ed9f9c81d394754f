// The output buffer of one terminal session: the recent output as numbered chunks, capped at
// 512 KiB of text, so that a reader that starts listening late can fetch what it missed.
#pragma once

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mireval::terminal {

inline constexpr std::uint64_t kTerminalBufferCap = 524288;

struct TerminalChunk {
  std::uint64_t seq = 0;
  std::string data;
};

struct TerminalBuffer {
  std::deque<TerminalChunk> chunks;  // oldest first
  std::uint64_t total_bytes = 0;     // UTF-8 bytes of the chunks held
  std::uint64_t last_seq = 0;        // of the newest chunk ever appended; 0 before the first
};

// Appends the text as the next chunk, then drops the oldest chunks while more than the cap is
// held. The sequence number stops at its largest value instead of wrapping.
void push_terminal_output(TerminalBuffer& buffer, std::string text);

// Copies of the chunks whose seq is greater than `after`, oldest first.
std::vector<TerminalChunk> collect_chunks_after(const TerminalBuffer& buffer, std::uint64_t after);

// {"seq", "data"}
nlohmann::ordered_json chunk_json(const TerminalChunk& chunk);
// {"chunks": [...], "exited"}
nlohmann::ordered_json snapshot_json(const std::vector<TerminalChunk>& chunks, bool exited);

}  // namespace mireval::terminal
