// Semantic versions ("MAJOR.MINOR.PATCH[-PRE][+BUILD]") and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mireval::webview {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
  bool operator==(const SemanticVersion&) const = default;
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]": numbers without leading zeros, dot-separated
// identifiers of letters, digits and "-" (numeric pre-release ones without leading zeros).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: numbers first, then a pre-release below its release, its identifiers compared
// one by one (numeric ones as numbers and below alphanumeric ones); build metadata is ignored.
std::strong_ordering precedence(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace mireval::webview
