// One terminal session: its console, its program, its input, its output buffer and whether its
// output has ended, behind a lock of its own. Nothing that can wait happens under that lock:
// input is written by the session's input thread, and the console is resized, the program
// killed and the console released once the lock has been let go. So a program that stops
// reading, or a console that is slow to close, holds up no other command and no other session.
//
// A session runs until its output ends (then it has ended, and its buffer stays readable) or it
// is killed (then it is removed: its buffer is dropped and later output is neither kept nor
// sent); an ended session may still be removed.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/terminal/terminal_buffer.hpp"
#include "commands/terminal/terminal_input.hpp"
#include "commands/terminal/output_flow.hpp"
#include "platform/pty.hpp"

namespace mireval::terminal {

// "Terminal {} does not exist"
std::string terminal_missing_error(std::uint64_t id);

class TerminalSession {
 public:
  using Written = TerminalInput::Written;
  using ChunkSender = std::function<void(const TerminalChunk&)>;

  TerminalSession(std::uint64_t id, std::unique_ptr<platform::PseudoConsole> console,
                  std::unique_ptr<platform::PtyChild> child, std::shared_ptr<TerminalInput> input);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  std::uint64_t id() const { return id_; }

  // Queues `data` for the console, in flushed pieces of 4,096 bytes after every earlier write
  // of the session. `written` gets null once the bytes are written, else "Failed to write
  // terminal data: {}" (from the input thread); at once "Terminal {} does not exist" when the
  // session no longer runs.
  void write(std::string data, Written written);
  // Types `text` and a carriage return, whole, 200 ms after the call, ahead of any later
  // write; a failure is ignored. `typed` is called once that is done, or at once when the
  // session no longer runs and nothing is typed.
  void type_first_command(const std::string& text, std::function<void()> typed);
  std::expected<void, std::string> resize(platform::PtySize size);
  // Kills the program (and with it everything in its console), closes the console and drops
  // the buffer. A pending write then fails.
  void kill();
  std::expected<bool, std::string> has_exited();
  // TerminalBufferSnapshot of the chunks after `after_seq`.
  std::expected<nlohmann::ordered_json, std::string> snapshot(std::uint64_t after_seq);

  // The view that draws the session's output (output_flow.hpp): attaching makes the reader
  // wait while that view is far behind; detaching, or the end of the page, lets it read freely.
  void attach_view(std::uint64_t view) { flow_.attach(view); }
  void detach_view(std::uint64_t view) { flow_.detach(view); }
  void acknowledge_output(std::uint64_t view, std::uint64_t seq) { flow_.acknowledge(view, seq); }
  void release_view() { flow_.release(); }

  // For the reader thread. Appends a piece of output and hands the new chunk to `send` while
  // the lock is held, so that no chunk is sent after the session was removed; a removed
  // session keeps nothing and sends nothing.
  void add_output(std::string text, const ChunkSender& send);
  // For the reader thread, before each read: returns once the attached view has room.
  void wait_for_room() { flow_.wait_for_room(); }
  // The output has ended: marks the buffer exited and releases the console and the program.
  void end_output();

 private:
  enum class State { Running, Ended, Removed };

  struct Parts {
    State state = State::Running;
    std::shared_ptr<platform::PseudoConsole> console;  // while running
    std::unique_ptr<platform::PtyChild> child;         // while running
    TerminalBuffer buffer;                             // dropped when removed
  };

  // What a session lets go of when it stops running, to be released after the lock.
  struct Released {
    std::shared_ptr<platform::PseudoConsole> console;
    std::unique_ptr<platform::PtyChild> child;
  };

  // The one change of state, with mutex_ held: running to ended or removed, ended to removed;
  // any other step changes nothing and releases nothing.
  Released move_to(State next);

  const std::uint64_t id_;
  std::mutex mutex_;  // over parts_
  Parts parts_;
  const std::shared_ptr<TerminalInput> input_;
  OutputFlow flow_;
};

}  // namespace mireval::terminal
