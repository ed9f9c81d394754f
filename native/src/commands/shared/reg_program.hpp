// The "reg" program, through which the user variables and the user Path are written (and the
// Path listed): one way to run it and to read what it said.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace mireval::commands {

inline constexpr std::string_view kUserEnvironmentRegKey = "HKCU\\Environment";

// Runs "reg" with `args` as every hidden child is run (hidden_run.hpp) and waits for it. A
// successful "add" or "delete" is announced to the session's programs as a change of the
// environment (platform/environment_change.hpp).
std::expected<platform::ProcessOutput, platform::OsError> run_reg(std::vector<std::string> args);

// What reg said: its standard error, else its standard output, decoded and trimmed; empty
// when it said nothing.
std::string reg_said(const platform::ProcessOutput& output);

}  // namespace mireval::commands
