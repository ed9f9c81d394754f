// Files read and written piece by piece, with the system's own error for each failure (a
// download goes to disk as it arrives; a digest reads a file without holding it whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/os_error.hpp"

namespace mireval::platform {

// An open file of the system, closed (ignoring errors) when it goes; movable, not copyable.
class FileHandle {
 public:
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

 protected:
  static constexpr std::intptr_t kNone = -1;  // no descriptor; INVALID_HANDLE_VALUE on Windows
  explicit FileHandle(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;  // a file descriptor, or a Windows HANDLE
};

class OutputFile : public FileHandle {
 public:
  // Creates the file for writing, emptying a file of that name that is already there.
  static std::expected<OutputFile, OsError> create(const std::filesystem::path& path);
  // Creates a new file; fails when anything is at the path already, a link included (which
  // is never followed), so the bytes cannot land in a file planted there.
  static std::expected<OutputFile, OsError> create_new(const std::filesystem::path& path);

  // Writes every byte before it answers.
  std::expected<void, OsError> write(std::string_view bytes);
  std::expected<void, OsError> close();

 private:
  using FileHandle::FileHandle;
};

class InputFile : public FileHandle {
 public:
  // Opens a regular file (a link to one counts) for reading. Anything else, a folder, a FIFO
  // or a device, is refused without waiting for it: opening a FIFO would block until a writer
  // came.
  static std::expected<InputFile, OsError> open(const std::filesystem::path& path);

  // Reads up to `size` bytes; 0 at the end of the file.
  std::expected<std::size_t, OsError> read(char* buffer, std::size_t size);

 private:
  using FileHandle::FileHandle;
};

}  // namespace mireval::platform
