/*
 * Chooses which OpenCode configuration file to work on, reads it, and edits the parsed document in
 * memory to add or remove the relay settings. Both edits begin with remove_written_entry, which
 * finds the earlier model entry through the document's current "model"; it therefore has to run
 * before that value is overwritten or removed. Changes reach only the document passed in, and
 * nothing here writes to disk.
 */
#include "commands/config/opencode_files.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "commands/config/relay_settings.hpp"
#include "commands/shared/app_paths.hpp"
#include "config_files/config_files.hpp"
#include "platform/path_text.hpp"

namespace mireval::config {
namespace {

using commands::JsonValue;

constexpr std::string_view kProviderPrefix = "openai/";

// The model's id within the openai provider ("openai/gpt-5" is "gpt-5"); none for a model of
// another provider, or none at all.
std::optional<std::string> openai_model_id(std::string_view model) {
  // The bare prefix "openai/" gives none as well, so an empty id never becomes a key under models.
  if (!model.starts_with(kProviderPrefix) || model.size() == kProviderPrefix.size()) return std::nullopt;
  return std::string(model.substr(kProviderPrefix.size()));
}

// Used both to write the entry and to recognise it later by equality. If its shape changes,
// entries already written in the old shape no longer match and stay in the file.
JsonValue model_entry(const std::string& id) { return JsonValue{{"name", id}}; }

// provider.openai.models, when the document has it as an object.
JsonValue* declared_models(JsonValue& document) {
  JsonValue* current = &document;
  for (const char* key : {"provider", "openai", "models"}) {
    if (!current->is_object()) return nullptr;
    auto member = current->find(key);
    if (member == current->end()) return nullptr;
    current = &*member;
  }
  return current->is_object() ? current : nullptr;
}

// Takes away the entry written for the document's current model, unless the user has changed it.
void remove_written_entry(JsonValue& document) {
  if (!document.is_object()) return;
  auto model = document.find("model");
  if (model == document.end() || !model->is_string()) return;
  auto id = openai_model_id(model->get_ref<const std::string&>());
  JsonValue* models = declared_models(document);
  if (!id || !models) return;
  auto entry = models->find(*id);
  // The whole value is compared: {"name": "gpt-5"} under "gpt-5" goes, while the same entry with
  // one more member stays.
  if (entry != models->end() && *entry == model_entry(*id)) models->erase(entry);
}

}  // namespace

std::filesystem::path opencode_file_in_force() {
  const auto jsonc = commands::opencode_jsonc_path();
  return commands::metadata_readable(jsonc) ? jsonc : commands::opencode_config_path();
}

std::expected<JsonValue, std::string> read_opencode_file(const std::filesystem::path& path) {
  auto document = commands::read_json_file(path);
  // Relies on the opening words of read_json_file's error text; other failures, and those of a
  // plain .json file, pass through unchanged.
  if (document || path.extension() != ".jsonc" || !document.error().starts_with("解析 JSON 失败")) return document;
  return std::unexpected(
      fmt::format("无法修改 {}: 文件不是纯 JSON（含有注释或尾随逗号等 JSON 以外的写法），文件未改动: {}",
                  platform::path_text(path), document.error()));
}

void set_opencode_relay(JsonValue& document, std::string_view api_key, std::string_view model) {
  remove_written_entry(document);
  const std::string full_model =
      model.starts_with(kProviderPrefix) ? std::string(model) : fmt::format("{}{}", kProviderPrefix, model);
  commands::set_json_path(document, {"model"}, full_model);
  commands::set_json_path(document, {"provider", "openai", "options", "apiKey"}, std::string(api_key));
  commands::set_json_path(document, {"provider", "openai", "options", "baseURL"}, relay_base_url());
  auto id = openai_model_id(full_model);
  // Reached when the model was empty or just "openai/": the model, key and address are set by now,
  // but no entry is declared.
  if (!id) return;
  // A "models" that is no object is the user's to mend: it is left as it is.
  const JsonValue& openai = document["provider"]["openai"];
  if (openai.contains("models") && !openai["models"].is_object()) return;
  if (openai.contains("models") && openai["models"].contains(*id)) return;
  commands::set_json_path(document, {"provider", "openai", "models", *id}, model_entry(*id));
}

void remove_opencode_relay(JsonValue& document) {
  remove_written_entry(document);
  commands::remove_json_path(document, {"model"});
  commands::remove_json_path(document, {"provider", "openai", "options", "apiKey"});
  commands::remove_json_path(document, {"provider", "openai", "options", "baseURL"});
}

}  // namespace mireval::config
