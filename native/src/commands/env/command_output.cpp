#include "commands/env/command_output.hpp"

#include "base/text.hpp"

namespace mireval::env {

std::string command_output_text(const platform::ProcessOutput& output) {
  const std::string err = base::decode_utf8_lossy(output.stderr_bytes);
  if (auto trimmed = base::trim(err); !trimmed.empty()) return std::string(trimmed);
  const std::string out = base::decode_utf8_lossy(output.stdout_bytes);
  return std::string(base::trim(out));
}

}  // namespace mireval::env
