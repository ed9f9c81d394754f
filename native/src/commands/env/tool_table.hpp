// The tools the application finds and installs, one row each: what the environment check
// probes, what install_software and the batch installation run, and which of them are agents.
// Plain data; the behaviour behind each field lives with the code that uses it.
#pragma once

#include <span>
#include <string_view>

namespace mireval::tools {

// How a tool is installed.
enum class Install {
  GitInstaller,     // the Git for Windows installer (Bash comes with it)
  NodeInstaller,    // the Node.js MSI (npm comes with it)
  PythonInstaller,  // the Python installer (pip comes with it)
  NpmPackage,       // a global npm package, `package`
  PipPackage,       // a pip package, `package`
};

// How a tool is probed.
enum class Probe {
  Version,  // "{id} --version"
  Git,      // git with the Bash of Git for Windows
  GitBash,  // the Bash of Git for Windows, found without running it
  Python,   // python, py -3, python3
  Pip,      // pip, py -3 -m pip, pip3
  Uv,       // uv, else uv.exe of the Python user scripts folder
};

struct Tool {
  std::string_view id;  // the software id, also the key of the environment check
  // The name in the batch installation's events and log lines. Empty for a tool that comes
  // with another tool's installer: the batch has no task for it and never installs it alone.
  std::string_view label = {};
  Install install;
  std::string_view package = {};  // the package of an NpmPackage or PipPackage tool
  std::string_view needs = {};    // the tool that must be installed first; empty: none
  Probe probe = Probe::Version;
  bool agent = false;     // an agent's command-line tool, which upgrade_agent_software installs again
  bool prefetch = false;  // the batch downloads its installer before the first layer
  // Present for the batch only with a Node.js version that check_node_version accepts: an old
  // or unreadable one is replaced.
  bool supported_node_only = false;
};

// True for a tool that the batch installation knows as a task of its own.
inline bool has_batch_task(const Tool& tool) { return !tool.label.empty(); }

// Every tool, in the key order of the environment check.
std::span<const Tool> all_tools();

// The tool of this id (compared exactly), or null.
const Tool* find_tool(std::string_view id);

}  // namespace mireval::tools
