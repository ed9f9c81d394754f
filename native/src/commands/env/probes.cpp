#include "commands/env/probes.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <vector>

#include "base/text.hpp"
#include "commands/env/path_upkeep.hpp"
#include "commands/env/version_text.hpp"
#include "platform/build_settings.hpp"
#include "platform/path_lookup.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "platform/program_folders.hpp"

namespace mireval::env {
namespace {

namespace fs = std::filesystem;

// Runs a probe's version command, bounded by the probe timeout.
std::expected<platform::ProcessOutput, platform::OsError> run_probe(std::string program,
                                                                    std::vector<std::string> args) {
  platform::ProcessRequest request;
  request.program = std::move(program);
  request.args = std::move(args);
  request.creation_flags = platform::kCreateNoWindow;
  // A tool that hangs (or waits for input it never gets) must not hold the environment check.
  request.timeout = platform::setting_seconds(settings::PROBE_TIMEOUT_S, 15);
  return platform::run_process(request);
}

// The status of a run: installed on exit code 0, with the version of its output.
SoftwareStatus status_of_run(std::string_view name, const std::string& path,
                             const std::expected<platform::ProcessOutput, platform::OsError>& run) {
  if (!run || run->exit_code != 0) return SoftwareStatus{std::string(name), false, {}, path};
  const std::string out = base::decode_utf8_lossy(run->stdout_bytes);
  const std::string err = base::decode_utf8_lossy(run->stderr_bytes);
  return SoftwareStatus{std::string(name), true, version_from_output(out, err), path};
}

// Exists when its attributes can be read; a folder of that name counts too.
bool attributes_readable(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

std::optional<fs::path> bash_beside_git(const std::string& git_path) {
  const fs::path git = platform::path_from_text(git_path);
  const fs::path parent = git.parent_path();
  if (parent.empty() || parent == git) return std::nullopt;
  const fs::path grandparent = parent.parent_path();
  if (grandparent.empty() || grandparent == parent) return std::nullopt;
  return grandparent / "bin" / "bash.exe";
}

std::string availability(const SoftwareStatus& status) {
  if (status.version) return *status.version;
  return status.installed ? "available" : "missing";
}

struct ProbeCandidate {
  std::string program;
  std::vector<std::string> args;
};

// "cmd" "/C" program args... for a program found on PATH at `found`: installed on exit code 0
// with the version of its output, not installed otherwise; the path found is kept in both cases.
SoftwareStatus run_found(std::string_view program, const fs::path& found, const std::vector<std::string>& args,
                         std::string_view name) {
  std::vector<std::string> cmd_args{"/C", std::string(program)};
  cmd_args.insert(cmd_args.end(), args.begin(), args.end());
  return status_of_run(name, platform::path_text(found), run_probe("cmd", std::move(cmd_args)));
}

// Missing when `program` is not on PATH (nothing is run); else run_found.
SoftwareStatus probe_command(std::string_view program, const std::vector<std::string>& args, std::string_view name) {
  const auto found = platform::find_executable(program);
  if (!found) return missing_status(name);
  return run_found(program, *found, args, name);
}

// The first candidate, in list order, that gives an installed tool; else the missing status
// (no path). The candidates run side by side, so a failing first one costs no extra time. One
// that is not on PATH runs nothing, and the first that is runs on this thread: a thread's start
// is paid only for a second one, as the environment check starts many probes at once.
SoftwareStatus probe_candidates(std::string_view name, const std::vector<ProbeCandidate>& candidates) {
  struct OnPath {
    const ProbeCandidate* candidate;
    fs::path found;
  };
  std::vector<OnPath> on_path;
  for (const auto& candidate : candidates) {
    if (auto found = platform::find_executable(candidate.program)) on_path.push_back({&candidate, std::move(*found)});
  }
  if (on_path.empty()) return missing_status(name);
  const auto run = [name](const OnPath* one) {
    return run_found(one->candidate->program, one->found, one->candidate->args, name);
  };
  // Where no thread can be started a candidate runs when its result is asked for.
  std::vector<std::future<SoftwareStatus>> others;
  for (std::size_t i = 1; i < on_path.size(); ++i) {
    others.push_back(std::async(std::launch::async | std::launch::deferred, run, &on_path[i]));
  }
  std::optional<SoftwareStatus> first;
  SoftwareStatus status = run(&on_path.front());
  if (status.installed) first = std::move(status);
  for (auto& other : others) {
    status = other.get();
    if (status.installed && !first) first = std::move(status);
  }
  return first ? *first : missing_status(name);
}

// The Bash of Git for Windows, found without running anything: bin\bash.exe beside the folder
// of the given git (for a git.exe in an installation's "cmd" folder), then in the Git folder
// of each Program Files folder.
SoftwareStatus locate_git_bash(const std::optional<std::string>& git_path) {
  std::vector<fs::path> candidates;
  if (git_path) {
    if (auto beside = bash_beside_git(*git_path)) candidates.push_back(*beside);
  }
  for (const auto& program_files : platform::program_files_dirs()) {
    candidates.push_back(program_files / "Git" / "bin" / "bash.exe");
  }
  for (const auto& candidate : candidates) {
    if (attributes_readable(candidate)) return SoftwareStatus{"git_bash", true, {}, platform::path_text(candidate)};
  }
  return missing_status("git_bash");
}

// "Git {}; Bash {}"; installed when both are.
SoftwareStatus probe_git() {
  const SoftwareStatus git = probe_command("git", {"--version"}, "git");
  const SoftwareStatus bash = locate_git_bash(git.path);
  return SoftwareStatus{"git", git.installed && bash.installed,
                        fmt::format("Git {}; Bash {}", availability(git), availability(bash)),
                        git.path ? git.path : bash.path};
}

// locate_git_bash for the git on PATH, without running it.
SoftwareStatus probe_git_bash() {
  const auto git = platform::find_executable("git");
  return locate_git_bash(git ? std::optional<std::string>(platform::path_text(*git)) : std::nullopt);
}

// pip, py -3 -m pip, pip3.
SoftwareStatus probe_pip() {
  return probe_candidates("pip",
                          {{"pip", {"--version"}}, {"py", {"-3", "-m", "pip", "--version"}}, {"pip3", {"--version"}}});
}

// uv, else uv.exe of the Python user scripts folder; `python` gives the Python probe's result
// (the environment check shares one).
SoftwareStatus probe_uv(const std::function<SoftwareStatus()>& python) {
  SoftwareStatus status = probe_tool("uv");
  if (status.installed) return status;
  const fs::path uv = python_scripts_dir(python().version) / "uv.exe";
  if (!attributes_readable(uv)) return status;
  const std::string path = platform::path_text(uv);
  // Run directly, by its full path: it is not on PATH, so "cmd" would not find it.
  return status_of_run("uv", path, run_probe(path, {"--version"}));
}

}  // namespace

SoftwareStatus probe_tool(std::string_view id) { return probe_command(id, {"--version"}, id); }

SoftwareStatus probe_python() {
  return probe_candidates("python",
                          {{"python", {"--version"}}, {"py", {"-3", "--version"}}, {"python3", {"--version"}}});
}

SoftwareStatus probe_status(const tools::Tool& tool, const std::function<SoftwareStatus()>& python) {
  switch (tool.probe) {
    case tools::Probe::Version: return probe_tool(tool.id);
    case tools::Probe::Git: return probe_git();
    case tools::Probe::GitBash: return probe_git_bash();
    case tools::Probe::Python: return python();
    case tools::Probe::Pip: return probe_pip();
    case tools::Probe::Uv: return probe_uv(python);
  }
  return missing_status(tool.id);
}

bool needs_install(std::string_view id) {
  const tools::Tool* tool = tools::find_tool(id);
  if (!tool || !tools::has_batch_task(*tool)) return true;
  if (tool->supported_node_only) {
    // Only the version counts: an old or unreadable Node.js is replaced.
    const auto version = probe_status(*tool).version;
    return !version || !check_node_version(*version);
  }
  return !probe_status(*tool).installed;
}

}  // namespace mireval::env
