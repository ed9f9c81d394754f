#include "tools/invoke/harness.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/command_surface.hpp"
#include "platform/program_io.hpp"

namespace mireval::tools {
namespace {

using app::Json;

// Serialises the output lines of all threads and keeps track of the calls answered and the
// events seen.
class Console {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  void event(const std::string& name, const Json& payload) {
    line("event " + name + " " + payload.dump(-1, ' ', false, Json::error_handler_t::replace));
    std::lock_guard lock(state_mutex_);
    ++events_[name];
    changed_.notify_all();
  }

  // Prints the answer of call number `call`.
  void answer(int call, const app::Answer& answer) {
    line((answer.ok ? "ok " : "err ") + answer.json);
    std::lock_guard lock(state_mutex_);
    answered_.insert(call);
    changed_.notify_all();
  }

  // The number of a new call, whose answer is still to come.
  int expect_answer() {
    std::lock_guard lock(state_mutex_);
    ++calls_;
    return calls_;
  }

  void wait_for_answer(int call) {
    std::unique_lock lock(state_mutex_);
    changed_.wait(lock, [&] { return answered_.contains(call); });
  }

  void wait_for_all_answers() {
    std::unique_lock lock(state_mutex_);
    changed_.wait(lock, [&] { return answered_.size() == static_cast<std::size_t>(calls_); });
  }

  // Consumes one event of that name; false when none came within the timeout.
  bool wait_event(const std::string& name, int timeout_ms) {
    std::unique_lock lock(state_mutex_);
    const bool seen =
        changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return events_[name] > consumed_[name]; });
    if (seen) ++consumed_[name];
    return seen;
  }

 private:
  std::mutex mutex_;
  std::mutex state_mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  std::set<int> answered_;
  std::map<std::string, int> events_;
  std::map<std::string, int> consumed_;
};

int usage(const std::string& why) {
  std::fprintf(stderr, "mireval-invoke: %s\nusage: mireval-invoke NAME [JSON] | mireval-invoke -\n", why.c_str());
  return 2;
}

// Parses a call's payload; false on invalid JSON.
bool parse_payload(const std::string& text, Json& out) {
  if (text.find_first_not_of(" \t\r") == std::string::npos) {
    out = Json::object();
    return true;
  }
  out = Json::parse(text, nullptr, false);
  return !out.is_discarded();
}

// Dispatches one call; answers "Command {} not found" itself for an unknown name, as the
// framework does. Waits for the answer of a synchronous command unless `wait` is false.
void call(app::CommandSurface& surface, const app::CommandTable& table, Console& console, const std::string& name,
          Json payload, bool wait = true) {
  const app::CommandRow* row = table.find(name);
  const int number = console.expect_answer();
  const bool handled = surface.dispatch_command(
      name, std::move(payload), [&console, number](app::Answer answer) { console.answer(number, answer); });
  if (!handled) {
    console.answer(number, app::Answer{false, Json(app::command_not_found_text(name)).dump()});
    return;
  }
  if (wait && row->mode == app::Mode::Sync) console.wait_for_answer(number);
}

int run_script(app::CommandSurface& surface, const app::CommandTable& table, Console& console) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t name_end = line.find_first_of(" \t", start);
    std::string name = line.substr(start, name_end - start);
    std::string rest = name_end == std::string::npos ? "" : line.substr(name_end + 1);
    const bool send = name == "send";
    if (send) {
      const std::size_t call_start = rest.find_first_not_of(" \t");
      if (call_start == std::string::npos) return usage("send needs a call");
      name_end = rest.find_first_of(" \t", call_start);
      name = rest.substr(call_start, name_end - call_start);
      rest = name_end == std::string::npos ? "" : rest.substr(name_end + 1);
    }
    if (name == "wait") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
      continue;
    }
    if (name == "wait-event") {
      const std::size_t space = rest.find(' ');
      if (space == std::string::npos) return usage("wait-event needs NAME and TIMEOUT_MS");
      const std::string event = rest.substr(0, space);
      if (!console.wait_event(event, std::stoi(rest.substr(space + 1)))) console.line("timeout " + event);
      continue;
    }
    Json payload;
    if (!parse_payload(rest, payload)) return usage("invalid JSON payload: " + rest);
    call(surface, table, console, name, std::move(payload), !send);
  }
  console.wait_for_all_answers();
  return 0;
}

int invoke_main(int argc, char** argv, const app::CommandTable& table) {
  if (argc < 2 || argc > 3) return usage("wrong number of arguments");
  // Never destroyed, like the surface: late events of lingering threads still find it.
  Console& console = *new Console;
  try {
    commands::AppHandle handle(
        [&console](const std::string& name, const Json& payload) { console.event(name, payload); });
    // Never destroyed: the process ends with _Exit, without waiting for the pools.
    auto& surface = *new app::CommandSurface(table, handle, app::make_managed_state());
    const std::string first = argv[1];
    if (first == "-") {
      if (argc != 2) return usage("script mode takes no further arguments");
      return run_script(surface, table, console);
    }
    Json payload;
    if (!parse_payload(argc == 3 ? argv[2] : "", payload)) return usage("invalid JSON payload");
    call(surface, table, console, first, std::move(payload));
    console.wait_for_all_answers();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mireval-invoke: %s\n", e.what());
    return 2;
  }
}

}  // namespace

int run_invoke(int argc, char** argv, const app::CommandTable& table) {
  // Lines end in "\n" and arguments arrive as UTF-8 on every platform.
  platform::use_binary_standard_output();
  std::vector<std::string> args = platform::program_arguments(argc, argv);
  std::vector<char*> arg_pointers;
  for (auto& arg : args) arg_pointers.push_back(arg.data());
  const int code = invoke_main(static_cast<int>(arg_pointers.size()), arg_pointers.data(), table);
  std::fflush(stdout);
  std::fflush(stderr);
  // Threads that outlive the answers (terminal readers, probes nobody waits for) must not
  // hold up the exit or run into destroyed statics, so the process ends here at once.
  std::_Exit(code);
}

}  // namespace mireval::tools
