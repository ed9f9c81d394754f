#include "commands/env/command_output.hpp"

#include "base/text.hpp"

namespace mireval::env {

std::string command_output_text(const platform::ProcessOutput& output) {
  const std::string err = platform::decode_utf8_lossy(output.stderr_bytes);
  if (auto trimmed = platform::trim(err); !trimmed.empty()) return std::string(trimmed);
  const std::string out = platform::decode_utf8_lossy(output.stdout_bytes);
  return std::string(platform::trim(out));
}

}  // namespace mireval::env
