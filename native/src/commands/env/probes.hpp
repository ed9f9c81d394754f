// Tool probes: is a tool present and usable, with which version text, at which path. A probe
// looks the tool up on the process PATH (never among the stand-ins) and runs it through
// "cmd" "/C"; it never fails, keeps nothing and caches nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/env/software_status.hpp"
#include "commands/env/tool_table.hpp"

namespace mireval::env {

// "cmd" "/C" id --version, reported under `id`: how most tools are probed. Missing when `id` is
// not on PATH (nothing is run); else installed on exit code 0 with the version of its output,
// not installed otherwise; the path that was found is kept in both cases.
SoftwareStatus probe_tool(std::string_view id);

SoftwareStatus probe_python();  // python, py -3, python3

// The probe of a tool of the table, named after its id. `python` gives the Python probe for the
// python and uv rows (the environment check hands in one that it shares).
SoftwareStatus probe_status(const tools::Tool& tool, const std::function<SoftwareStatus()>& python = probe_python);

// Whether the batch installation must install the tool `id` (compared exactly): always for an
// id without a batch task of its own.
bool needs_install(std::string_view id);

}  // namespace mireval::env
