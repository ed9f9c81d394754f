// OpenCode's opencode.json (or opencode.jsonc), changed in memory; the callers read and write
// the file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "config_files/json_files.hpp"

namespace mireval::config {

// The file whose settings are in force: opencode.jsonc when the folder has one (OpenCode reads
// it over opencode.json), else opencode.json.
std::filesystem::path opencode_file_in_force();

// read_json_file; an opencode.jsonc that is no plain JSON (it may hold comments and trailing
// commas, which OpenCode takes) is refused, naming the file and why:
// "无法修改 {}: 文件不是纯 JSON（含有注释或尾随逗号等 JSON 以外的写法），文件未改动: {}".
std::expected<commands::JsonValue, std::string> read_opencode_file(const std::filesystem::path& path);

// Points the document at the relay: "model" ("openai/" followed by the model, unless it begins
// with "openai/": OpenCode takes the text up to the first "/" for the provider, so a relay
// model such as "deepseek/deepseek-v3" is "openai/deepseek/deepseek-v3") and the openai
// provider's key and address. OpenCode takes a model outside its own list only when the
// provider declares it, so the model also gets the entry provider.openai.models.<id> =
// {"name": <id>}, unless the file has an entry of that id; the entry of the model set before
// goes while it is still exactly that.
void set_opencode_relay(commands::JsonValue& document, std::string_view api_key, std::string_view model);

// Removes what set_opencode_relay wrote: "model", the key, the address, and the model's entry
// while it is still exactly as written. Emptied objects stay.
void remove_opencode_relay(commands::JsonValue& document);

}  // namespace mireval::config
