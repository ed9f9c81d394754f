// The benchmark's side of a measured window: this same program started as the painted window
// (see painted_window.hpp), its paint report, the memory of its process tree, and its end.
// Linux only: it reads /proc.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "painted_window.hpp"

namespace mireval::bench {

// The hidden argument that makes this program the watched window:
// "--window app|plain FD paint" or "--window app|plain FD terminal LINES FOLDER".
inline constexpr const char* kWindowArgument = "--window";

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

// Starts this program as the watched window showing `page`; `watch` are the arguments after FD.
std::expected<WindowProcess, std::string> start_window(Page page, const std::vector<std::string>& watch = {"paint"});

// Waits for the window's report line (without its line end).
std::expected<std::string, std::string> wait_for_report(const WindowProcess& window, std::chrono::seconds timeout);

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
