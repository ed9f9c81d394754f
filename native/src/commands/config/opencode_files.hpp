// OpenCode's opencode.json, changed in memory; the callers read and write the file.
#pragma once

#include <string_view>

#include "config_files/json_files.hpp"

namespace mireval::config {

// Points the document at the relay: "model" (prefixed with "openai/" unless it names its
// provider) and the openai provider's key and address. OpenCode takes a model outside its own
// list only when the provider declares it, so a model of the openai provider also gets the
// entry provider.openai.models.<id> = {"name": <id>}, unless the file has an entry of that id;
// the entry of the model set before goes while it is still exactly that.
void set_opencode_relay(commands::JsonValue& document, std::string_view api_key, std::string_view model);

// Removes what set_opencode_relay wrote: "model", the key, the address, and the model's entry
// while it is still exactly as written. Emptied objects stay.
void remove_opencode_relay(commands::JsonValue& document);

}  // namespace mireval::config
