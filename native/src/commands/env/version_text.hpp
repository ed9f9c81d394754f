// Reading version texts: the version line of a tool's output, and the Node.js version rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::env {

// The first line of stdout, else of stderr, that is not empty after trimming; trimmed.
// Lines end at each LF.
std::optional<std::string> first_output_line(std::string_view stdout_text, std::string_view stderr_text);

// The first output line without its leading lowercase "v"s (as many as there are); may be
// empty. None when there is no output line.
std::optional<std::string> version_from_output(std::string_view stdout_text, std::string_view stderr_text);

// The major number of a Semantic Versioning 2.0.0 version written after any number of
// lowercase "v"s; none when the rest is not exactly such a version.
std::optional<std::uint64_t> node_major_version(std::string_view version_text);

// True for a Node.js version of major 22 or higher.
bool check_node_version(std::string_view version_text);

}  // namespace mireval::env
