// The benchmark's side of a measured window: the program started fresh (a new process image,
// sharing no pages with the benchmark) with a PATH of fake tools only and the watching GTK
// module (see painted_window.hpp), its report, the memory of its process tree, and its end.
// Linux only: it reads /proc.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "painted_window.hpp"

namespace mireval::bench {

struct WindowProcess {
  pid_t pid = -1;
  int report_fd = -1;
  double started_ms = 0;  // wall clock just before the process was started
};

struct ProcessMemory {
  pid_t pid = 0;
  std::string program;  // the file name of the process's program
  double pss_mib = 0;   // proportional set size
};

// Starts the window showing `page` (the application: bin/mireval-agent beside this program, or
// `program` when given), with PATH set to `tools` alone; the page is asked `query` (see
// wait_for_report).
std::expected<WindowProcess, std::string> start_window(Page page, const std::string& query,
                                                       const std::filesystem::path& tools,
                                                       const std::filesystem::path& program = {});

// Writes the fake tool `name` into `folder`: a /bin/sh script with `body` after its first line.
void write_tool(const std::filesystem::path& folder, const std::string& name, const std::string& body);

// A folder of fake tools that answer the environment check as installed (Git, Node.js, npm,
// Python, Codex), so that no tool of the host runs when the window starts.
std::filesystem::path write_installed_tools(const std::filesystem::path& folder);

// Waits for the window's report line (without its line end). `between` is called about every
// `every` while it waits.
std::expected<std::string, std::string> wait_for_report(
    const WindowProcess& window, std::chrono::seconds timeout, const std::function<void()>& between = {},
    std::chrono::milliseconds every = std::chrono::milliseconds(250));

// The wall clock in milliseconds since the epoch (the page's Date.now()).
double wall_clock_ms();

// `text` as a single-quoted JavaScript string.
std::string js_string(const std::string& text);

struct PaintReport {
  double wall_ms = 0;  // the paint's wall-clock time
  double page_ms = 0;  // the paint after the page's navigation started
};

// Waits for the window's paint report.
std::expected<PaintReport, std::string> wait_for_paint(const WindowProcess& window, std::chrono::seconds timeout);

// The window's process and every process below it (the engine's web and network processes).
std::vector<ProcessMemory> memory_of_tree(pid_t root);

// Ends the window and waits until its process tree is gone, so that the next run starts on a
// quiet machine.
void stop_window(WindowProcess& window);

}  // namespace mireval::bench
