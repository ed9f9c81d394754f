// dispatch_command: the one handler of the page's application commands. It selects the row by
// exact name, reads the arguments in the row's order and runs the body: synchronous commands
// one at a time in arrival order within their lane, each lane on a command thread of its own
// (so the window keeps painting, events flow while one runs, and a long install does not
// hold up the terminals), asynchronous ones as tasks on a pool.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/command_table.hpp"
#include "app/managed_state.hpp"
#include "app/thread_pool.hpp"
#include "commands/app_handle.hpp"
#include "webview/call.hpp"

namespace mireval::app {

using webview::Answer;
using webview::Responder;

// "Command {} not found": the rejection for a name that no row has.
std::string command_not_found_text(const std::string& name);

class CommandSurface {
 public:
  CommandSurface(const CommandTable& table, commands::AppHandle app, std::shared_ptr<ManagedState> state);
  CommandSurface(const CommandSurface&) = delete;
  CommandSurface& operator=(const CommandSurface&) = delete;
  ~CommandSurface();

  // True when `name` is a command of the table: the call is then answered through
  // `responder`, now or later. False leaves the call untouched.
  bool dispatch_command(const std::string& name, Json payload, Responder responder);

 private:
  void run(const CommandRow& row, const Json& payload, const Responder& responder);
  SerialQueue& lane(Lane lane);

  const CommandTable& table_;
  commands::AppHandle app_;
  std::shared_ptr<ManagedState> state_;
  // Declared last: destroyed first, so their threads end before the members they use.
  ThreadPool blocking_;
  ThreadPool async_;
  SerialQueue terminal_lane_;
  SerialQueue environment_lane_;
  SerialQueue general_lane_;
};

}  // namespace mireval::app
