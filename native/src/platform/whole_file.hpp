// Whole files: read in one go, or written in one go into a folder made on the way.
#pragma once

#include <exception>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/os_error.hpp"

namespace mireval::platform {

// The whole file. Only a regular file (or a link to one) is read: a folder fails with "is a
// directory", and a FIFO or a device is refused instead of waiting for a writer.
std::expected<std::string, OsError> read_whole_file(const std::filesystem::path& path);

// Makes `folder` and the folders above it where they are missing; an empty path is no folder
// to make.
std::expected<void, OsError> make_folder(const std::filesystem::path& folder);

// The JSON library's message without its "[json.exception.KIND.ID] " prefix.
std::string json_library_message(const std::exception& error);

// The step at which a JSON file could not be written, so that each caller words its own error.
enum class JsonWriteStep { MakeFolder, Serialize, Write };
struct JsonWriteError {
  JsonWriteStep step;
  std::string text;  // the system's error, or for Serialize the JSON library's message
};

struct JsonWriteOptions {
  // Text that is not UTF-8 becomes U+FFFD; otherwise it fails at Serialize.
  bool replace_invalid_utf8 = false;
  // The text begins with a UTF-8 byte-order mark.
  bool byte_order_mark = false;
  AtomicWriteOptions file;
};

// Makes the file's folder, then replaces the file atomically with `value` pretty-printed (a
// two-space indent, no final newline). `Json` is one of the JSON library's value types.
template <class Json>
std::expected<void, JsonWriteError> write_json_file(const std::filesystem::path& path, const Json& value,
                                                    const JsonWriteOptions& options = {}) {
  if (auto made = make_folder(path.parent_path()); !made) {
    return std::unexpected(JsonWriteError{JsonWriteStep::MakeFolder, made.error().text()});
  }
  std::string text;
  try {
    const auto invalid_utf8 =
        options.replace_invalid_utf8 ? Json::error_handler_t::replace : Json::error_handler_t::strict;
    text = value.dump(2, ' ', false, invalid_utf8);
    if (options.byte_order_mark) text.insert(0, "\xEF\xBB\xBF");
  } catch (const typename Json::exception& e) {
    return std::unexpected(JsonWriteError{JsonWriteStep::Serialize, json_library_message(e)});
  }
  if (auto written = write_file_atomic(path, text, options.file); !written) {
    return std::unexpected(JsonWriteError{JsonWriteStep::Write, written.error().text()});
  }
  return {};
}

}  // namespace mireval::platform
