// Pseudo consoles: a console of rows x cols cells, a program started in it, its output read as
// bytes, its input written, the console resized and the program killed.
//
// Ending of the output: a read answers 0 bytes once the console's output has ended, which
// happens when every holder of the program's side has gone, when the started program has
// exited (what it wrote before is still read first), or when the console itself is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"

namespace mireval::platform {

struct PtySize {
  std::uint16_t rows = 24;
  std::uint16_t cols = 80;
};

struct PtyCommand {
  // A bare name is looked up on the PATH of `env` (then among the stand-ins on Linux); when
  // it is found nowhere, the name is handed to the system as it is.
  std::string program;
  std::vector<std::string> args;
  // Used when it names an existing folder (see pty_working_folder); may be empty.
  std::string cwd;
  // The program's whole environment.
  Environment env;
};

// The console's output, read by one thread.
class PtyReader {
 public:
  virtual ~PtyReader() = default;
  // Blocks until output is there; 0 bytes means the output has ended.
  virtual std::expected<std::size_t, std::string> read(char* buffer, std::size_t capacity) = 0;
};

// The console's input, written by one thread.
class PtyWriter {
 public:
  virtual ~PtyWriter() = default;
  // Blocks while the program does not read; fails once the program has exited or the console
  // has been released, so a write never outlasts the session.
  virtual std::expected<void, std::string> write_all(std::string_view bytes) = 0;
  virtual std::expected<void, std::string> flush() = 0;
};

// The program started in a console. Releasing it does not kill it.
//
// Every process that runs in the console ends with the program, however it was started
// (background jobs and `nohup` included): on Linux the rest of the program's session is hung
// up when the program has exited and killed after a short grace; on Windows the program and
// all it starts belong to a job object that is closed with the console.
class PtyChild {
 public:
  virtual ~PtyChild() = default;
  // Kills the program at once (on Linux its process group; on Windows the whole job).
  virtual std::expected<void, std::string> kill() = 0;
};

// The master side. Releasing it closes the console, which ends its output.
class PseudoConsole {
 public:
  virtual ~PseudoConsole() = default;
  virtual std::expected<void, std::string> resize(PtySize size) = 0;
  // Starts the program in the console; one program per console.
  virtual std::expected<std::unique_ptr<PtyChild>, std::string> spawn(const PtyCommand& command) = 0;
  // Each is given once.
  std::expected<std::unique_ptr<PtyReader>, std::string> take_reader();
  std::expected<std::unique_ptr<PtyWriter>, std::string> take_writer();

 protected:
  virtual std::expected<std::unique_ptr<PtyReader>, std::string> open_reader() = 0;
  virtual std::expected<std::unique_ptr<PtyWriter>, std::string> open_writer() = 0;

 private:
  bool reader_taken_ = false;
  bool writer_taken_ = false;
};

std::expected<std::unique_ptr<PseudoConsole>, std::string> open_pseudo_console(PtySize size);

// The folder a console program starts in: `cwd` when it names an existing folder (a relative
// one taken against the current folder); else the user-profile folder named in `env`
// (USERPROFILE on Windows, HOME elsewhere) when that exists; else none (the current folder).
std::optional<std::filesystem::path> pty_working_folder(const std::string& cwd, const Environment& env);

}  // namespace mireval::platform
