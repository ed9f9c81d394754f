// 50 MB of output through a terminal session (reader thread, UTF-8 stream decoding, the output
// buffer and one event per piece, queued and serialised on another thread as the window does),
// against `cat` of the same file through a bare pseudo console read into nothing.
// Prints both throughputs, their ratio, and the memory one session holds afterwards.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "commands/terminal/spawn_terminal.hpp"
#include "commands/terminal/terminal_commands.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/pty.hpp"
#include "webview/json_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace mireval;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytes = 50u * 1024 * 1024;

std::string shell_line(const fs::path& file) { return "stty -opost; cat '" + file.string() + "'"; }

void write_sample(const fs::path& file) {
  const std::string line = "中文输出 terminal output line, 终端输出测试 0123456789\n";
  std::ofstream out(file, std::ios::binary);
  for (std::size_t written = 0; written < kBytes; written += line.size()) out << line;
}

// cat through a bare console: the reads alone.
double bare_seconds(const fs::path& file) {
  auto console = platform::open_pseudo_console({24, 80});
  if (!console) throw std::runtime_error(console.error());
  const auto begin = Clock::now();
  auto child = (*console)->spawn({"sh", {"-c", shell_line(file)}, "", platform::env_store::snapshot()});
  if (!child) throw std::runtime_error(child.error());
  auto reader = (*console)->take_reader();
  char buffer[8192];
  std::size_t total = 0;
  while (true) {
    auto n = (*reader)->read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    total += *n;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  if (total < kBytes) throw std::runtime_error("bare run lost output");
  return seconds;
}

struct SessionRun {
  double seconds = 0;
  std::size_t events = 0;
  std::size_t event_bytes = 0;
  std::size_t held_text = 0;
  std::size_t held_chunks = 0;
  std::size_t held_heap = 0;
};

// Stands in for the window's event queue: emitting only queues the payload; another thread
// (the window's main loop there) serialises it as the page receives it.
class EventQueue {
 public:
  EventQueue() : consumer_([this] { consume(); }) {}
  ~EventQueue() { consumer_.join(); }

  void push(const std::string& name, const nlohmann::ordered_json& payload) {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(name, payload);
    changed_.notify_all();
  }

  // Waits until the exit event has been taken off the queue.
  void wait_for_exit() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return exited_; });
  }

  std::size_t events = 0;
  std::size_t bytes = 0;

 private:
  void consume() {
    std::unique_lock lock(mutex_);
    while (!exited_) {
      changed_.wait(lock, [&] { return !queue_.empty(); });
      auto [name, payload] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      const std::string text = webview::json_text(payload);
      lock.lock();
      if (name.rfind("terminal-exit-", 0) == 0) {
        exited_ = true;
        changed_.notify_all();
      } else {
        ++events;
        bytes += text.size();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::string, nlohmann::ordered_json>> queue_;
  bool exited_ = false;
  std::thread consumer_;
};

SessionRun session_run(const fs::path& folder) {
  SessionRun run;
  EventQueue queue;
  commands::AppHandle app([&](const std::string& name, const nlohmann::ordered_json& payload) { queue.push(name, payload); });
  auto state = terminal::terminal_state_new();
  const auto begin = Clock::now();
  auto id = terminal::spawn_terminal(app, *state, {folder.string(), std::nullopt, std::nullopt, 80, 24});
  if (!id) throw std::runtime_error(id.error());
  queue.wait_for_exit();
  run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  (void)state->buffers->with([&](auto& map) {
    const terminal::TerminalBuffer& buffer = map.at(*id);
    run.held_text = buffer.total_bytes;
    run.held_chunks = buffer.chunks.size();
    run.held_heap = sizeof buffer;
    for (const auto& chunk : buffer.chunks) run.held_heap += sizeof chunk + chunk.data.capacity();
  });
  (void)terminal::kill_terminal(*state, *id);
  run.events = queue.events;
  run.event_bytes = queue.bytes;
  return run;
}

}  // namespace

int main() {
  try {
    std::string pattern = (platform::temp_dir() / "bench-terminal-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path folder = pattern;
    const fs::path file = folder / "output.txt";
    write_sample(file);
    // The session's shell: a stand-in for powershell that prints the file, first on PATH; the
    // registry store of this run is its own.
    {
      std::ofstream script(folder / "powershell");
      script << "#!/bin/sh\n" << shell_line(file) << "\n";
    }
    fs::permissions(folder / "powershell", fs::perms::owner_all);
    platform::env_store::set("PATH", folder.string() + ":" + platform::env_store::get("PATH").value_or("/usr/bin:/bin"));
    platform::env_store::set("MIREVAL_REG_STORE", (folder / "registry.json").string());

    double bare = 1e9;
    SessionRun best;
    best.seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
      bare = std::min(bare, bare_seconds(file));
      SessionRun run = session_run(folder);
      if (run.seconds < best.seconds) best = run;
    }
    const double mb = static_cast<double>(kBytes) / (1024 * 1024);
    std::printf("bare pty (cat):        %8.1f MB/s\n", mb / bare);
    std::printf("terminal session:      %8.1f MB/s (%zu events, %.1f MB of event JSON)\n", mb / best.seconds, best.events,
                static_cast<double>(best.event_bytes) / (1024 * 1024));
    std::printf("throughput ratio session/bare: %.2f\n", bare / best.seconds);
    std::printf("memory held per session: %zu bytes of text in %zu chunks, %zu bytes of heap (%.2f x the text)\n",
                best.held_text, best.held_chunks, best.held_heap,
                static_cast<double>(best.held_heap) / static_cast<double>(best.held_text));
    fs::remove_all(folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench-terminal_output: %s\n", e.what());
    return 1;
  }
}
