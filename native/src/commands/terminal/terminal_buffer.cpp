#include "commands/terminal/terminal_buffer.hpp"

#include <limits>

namespace mireval::terminal {

void push_terminal_output(TerminalBuffer& buffer, std::string text) {
  std::uint64_t seq = buffer.last_seq;
  if (seq < std::numeric_limits<std::uint64_t>::max()) ++seq;
  const std::uint64_t size = text.size();
  // The one step that can fail (no memory): the buffer is then as it was.
  buffer.chunks.push_back({seq, std::move(text)});
  buffer.last_seq = seq;
  buffer.total_bytes += size;
  while (buffer.total_bytes > kTerminalBufferCap) {
    if (buffer.chunks.empty()) {
      buffer.total_bytes = 0;
      break;
    }
    const std::uint64_t dropped = buffer.chunks.front().data.size();
    buffer.total_bytes = dropped > buffer.total_bytes ? 0 : buffer.total_bytes - dropped;
    buffer.chunks.pop_front();
  }
}

std::vector<TerminalChunk> collect_chunks_after(const TerminalBuffer& buffer, std::uint64_t after) {
  std::vector<TerminalChunk> out;
  for (const TerminalChunk& chunk : buffer.chunks) {
    if (chunk.seq > after) out.push_back(chunk);
  }
  return out;
}

nlohmann::ordered_json chunk_json(const TerminalChunk& chunk) {
  nlohmann::ordered_json out;
  out["seq"] = chunk.seq;
  out["data"] = chunk.data;
  return out;
}

nlohmann::ordered_json snapshot_json(const std::vector<TerminalChunk>& chunks, bool exited) {
  nlohmann::ordered_json out;
  out["chunks"] = nlohmann::ordered_json::array();
  for (const TerminalChunk& chunk : chunks) out["chunks"].push_back(chunk_json(chunk));
  out["exited"] = exited;
  return out;
}

}  // namespace mireval::terminal
