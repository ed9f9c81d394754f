// What the relay configuration of the agents is made of: the relay address and the names that
// the agents' files and user variables use for it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mireval::config {

// The relay's HTTPS origin (the RELAY_BASE_URL build setting).
std::string relay_base_url();

inline constexpr std::string_view kCodexKeyVariable = "OPENAI_KOVRIN_API_KEY";
inline constexpr std::string_view kCodexProvider = "kovrin";
inline constexpr std::string_view kCodexSandboxSection = "sandbox_workspace_write";

inline constexpr std::string_view kClaudeTimeoutMs = "3000000";
// Claude Code's variables, in the order they are written (settings.json "env" and the user's
// variables alike).
inline constexpr std::string_view kClaudeKeyVariable = "ANTHROPIC_AUTH_TOKEN";
inline constexpr std::string_view kClaudeModelVariable = "ANTHROPIC_MODEL";
inline constexpr std::string_view kClaudeBaseUrlVariable = "ANTHROPIC_BASE_URL";
inline constexpr std::string_view kClaudeTimeoutVariable = "API_TIMEOUT_MS";
// The user's own Anthropic key, and the root setting of a program that prints one: Claude Code
// would send it to the relay beside the relay's token.
inline constexpr std::string_view kAnthropicOwnKeyVariable = "ANTHROPIC_API_KEY";
inline constexpr std::string_view kClaudeKeyHelperSetting = "apiKeyHelper";
inline constexpr std::array<std::string_view, 4> kClaudeVariables = {kClaudeKeyVariable, kClaudeModelVariable,
                                                                     kClaudeBaseUrlVariable, kClaudeTimeoutVariable};

}  // namespace mireval::config
