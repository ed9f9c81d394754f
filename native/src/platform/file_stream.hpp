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

class OutputFile {
 public:
  // Creates the file for writing, emptying a file of that name that is already there.
  static std::expected<OutputFile, OsError> create(const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes a file still open, ignoring errors

  // Writes every byte before it answers.
  std::expected<void, OsError> write(std::string_view bytes);
  std::expected<void, OsError> close();

 private:
  explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
};

class InputFile {
 public:
  static std::expected<InputFile, OsError> open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to `size` bytes; 0 at the end of the file.
  std::expected<std::size_t, OsError> read(char* buffer, std::size_t size);

 private:
  explicit InputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

}  // namespace mireval::platform
