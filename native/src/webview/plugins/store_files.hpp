// The files of the key-value store plug-in: where a store's name puts it inside the data
// folder, and reading and writing one store file (a JSON object).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "webview/call.hpp"

namespace mireval::webview {

// The file that the store name `path` stands for inside `data_dir`: a relative name whose parts
// are separated by "/" or "\". Refused when it is empty, absolute, names a drive or a stream
// (":"), climbs out with "..", or reaches outside through a link.
std::expected<std::filesystem::path, std::string> store_file_path(const std::filesystem::path& data_dir,
                                                                  std::string_view path);

// The object stored in `file`; none when there is no such file. Anything else than a JSON
// object is an error that names the file.
std::expected<std::optional<Json>, std::string> read_store_file(const std::filesystem::path& file);

// Writes `data` (an object) pretty-printed, atomically, creating the folders above it; refuses
// to replace a file that holds no JSON object, so that nothing a user wrote there is lost.
std::expected<void, std::string> write_store_file(const std::filesystem::path& file, const Json& data);

}  // namespace mireval::webview
