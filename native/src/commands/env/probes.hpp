// Tool probes: is a tool present and usable, with which version text, at which path. A probe
// looks the tool up on the process PATH (never among the stand-ins) and runs it through
// "cmd" "/C"; it never fails, keeps nothing and caches nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/env/software_status.hpp"
#include "commands/shared/tool_table.hpp"

namespace mireval::env {

struct ProbeCandidate {
  std::string program;
  std::vector<std::string> args;
};

// Missing when `program` is not on PATH (nothing is run); else "cmd" "/C" program args...:
// installed on exit code 0 with the version of its output, not installed otherwise; the path
// that was found is kept in both cases.
SoftwareStatus probe_command(std::string_view program, const std::vector<std::string>& args, std::string_view name);

// probe_command(id, {"--version"}, id): how most tools are probed.
SoftwareStatus probe_tool(std::string_view id);

// The first candidate, in list order, that gives an installed tool; else the missing status
// (no path). The candidates run side by side, so a failing first one costs no extra time.
SoftwareStatus probe_candidates(std::string_view name, const std::vector<ProbeCandidate>& candidates);

// The Bash of Git for Windows, found without running anything: bin\bash.exe beside the folder
// of the given git (for a git.exe in an installation's "cmd" folder), then in the Git folder
// of each Program Files folder.
SoftwareStatus locate_git_bash(const std::optional<std::string>& git_path);

SoftwareStatus probe_git();       // "Git {}; Bash {}"; installed when both are
SoftwareStatus probe_git_bash();  // locate_git_bash for the git on PATH, without running it
SoftwareStatus probe_python();    // python, py -3, python3
SoftwareStatus probe_pip();       // pip, py -3 -m pip, pip3
SoftwareStatus probe_uv();        // uv, else uv.exe of the Python user scripts folder
// The same, with the Python probe's result handed in (the environment check shares one).
SoftwareStatus probe_uv(const std::function<SoftwareStatus()>& python);

// The probe of a tool of the table, named after its id. `python` gives the Python probe for the
// python and uv rows (the environment check hands in one that it shares).
SoftwareStatus probe_status(const tools::Tool& tool, const std::function<SoftwareStatus()>& python = probe_python);

// Whether the batch installation must install the tool `id` (compared exactly): always for an
// id without a batch task of its own.
bool needs_install(std::string_view id);

}  // namespace mireval::env
