#include "webview/plugins/store.hpp"

#include <fmt/format.h>

#include <functional>

#include "webview/bridge.hpp"
#include "webview/plugins/plugin_args.hpp"
#include "webview/plugins/store_files.hpp"

namespace mireval::webview {

namespace {

class StoreResource : public Resource {
 public:
  StoreResource(std::filesystem::path file, Json data, Json defaults)
      : file(std::move(file)), data(std::move(data)), defaults(std::move(defaults)) {}

  std::mutex mutex;
  const std::filesystem::path file;
  Json data;  // always an object
  const Json defaults;
};

using StoreCommand = std::function<std::expected<Json, std::string>(StoreResource&, const Json& payload)>;

std::expected<std::string, std::string> key_of(const Json& payload, std::string_view command) {
  return text_arg(payload, "key", command);
}

Json entry_list(const Json& data, const std::function<Json(const std::string&, const Json&)>& entry) {
  Json list = Json::array();
  for (const auto& [key, value] : data.items()) list.push_back(entry(key, value));
  return list;
}

// The commands that act on one loaded store, under its lock.
const std::map<std::string, StoreCommand, std::less<>>& store_commands() {
  static const std::map<std::string, StoreCommand, std::less<>> commands{
      {"get",
       [](StoreResource& store, const Json& payload) -> std::expected<Json, std::string> {
         auto key = key_of(payload, "get");
         if (!key) return std::unexpected(key.error());
         auto it = store.data.find(*key);
         return it == store.data.end() ? Json(nullptr) : *it;
       }},
      {"has",
       [](StoreResource& store, const Json& payload) -> std::expected<Json, std::string> {
         auto key = key_of(payload, "has");
         if (!key) return std::unexpected(key.error());
         return Json(store.data.contains(*key));
       }},
      {"set",
       [](StoreResource& store, const Json& payload) -> std::expected<Json, std::string> {
         auto key = key_of(payload, "set");
         if (!key) return std::unexpected(key.error());
         if (!payload.contains("value")) {
           return std::unexpected(invalid_args("value", "set", "command set missing required key value"));
         }
         store.data[*key] = payload["value"];
         return Json(nullptr);
       }},
      {"delete",
       [](StoreResource& store, const Json& payload) -> std::expected<Json, std::string> {
         auto key = key_of(payload, "delete");
         if (!key) return std::unexpected(key.error());
         return Json(store.data.erase(*key) > 0);
       }},
      {"clear",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         store.data = Json::object();
         return Json(nullptr);
       }},
      {"reset",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         store.data = store.defaults;
         return Json(nullptr);
       }},
      {"keys",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         return entry_list(store.data, [](const std::string& key, const Json&) { return Json(key); });
       }},
      {"values",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         return entry_list(store.data, [](const std::string&, const Json& value) { return value; });
       }},
      {"entries",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         return entry_list(store.data, [](const std::string& key, const Json& value) { return Json::array({key, value}); });
       }},
      {"length",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> { return Json(store.data.size()); }},
      {"save",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         auto written = write_store_file(store.file, store.data);
         if (!written) return std::unexpected(written.error());
         return Json(nullptr);
       }},
      {"reload",
       [](StoreResource& store, const Json&) -> std::expected<Json, std::string> {
         auto read = read_store_file(store.file);
         if (!read) return std::unexpected(read.error());
         store.data = read->value_or(store.defaults);
         return Json(nullptr);
       }},
  };
  return commands;
}

std::expected<std::int64_t, std::string> rid_arg(const Json& payload, std::string_view command) {
  const Json* rid = present_member(payload, "rid");
  if (rid == nullptr) return std::unexpected(invalid_args("rid", command, fmt::format("command {} missing required key rid", command)));
  if (!rid->is_number_integer()) return std::unexpected(invalid_args("rid", command, "expected a resource id"));
  return rid->get<std::int64_t>();
}

std::expected<Json, std::string> defaults_of(const Json& payload) {
  const Json* options = present_member(payload, "options");
  if (options == nullptr) return Json::object();
  if (!options->is_object()) return std::unexpected(invalid_args("options", "load", "expected a map"));
  const Json* defaults = present_member(*options, "defaults");
  if (defaults == nullptr) return Json::object();
  if (!defaults->is_object()) return std::unexpected(invalid_args("defaults", "load", "expected a map"));
  return *defaults;
}

// Runs one command on the store that the call's rid names.
Answer run(PluginCall& call, const StoreCommand& command) {
  auto rid = rid_arg(call.payload, call.command);
  if (!rid) return error_answer(rid.error());
  auto store = call.bridge.resources().get<StoreResource>(*rid);
  if (!store) return error_answer(fmt::format("resource id {} is invalid", *rid));
  std::lock_guard lock(store->mutex);
  auto result = command(*store, call.payload);
  return result ? ok_answer(*result) : error_answer(result.error());
}

}  // namespace

std::optional<std::int64_t> StorePlugin::loaded(PluginCall& call, const std::filesystem::path& file) {
  auto it = loaded_.find(file);
  if (it == loaded_.end()) return std::nullopt;
  // The page may have closed the resource meanwhile.
  if (call.bridge.resources().get<StoreResource>(it->second)) return it->second;
  loaded_.erase(it);
  return std::nullopt;
}

Answer StorePlugin::load(PluginCall& call) {
  auto path = text_arg(call.payload, "path", "load");
  if (!path) return error_answer(path.error());
  auto defaults = defaults_of(call.payload);
  if (!defaults) return error_answer(defaults.error());
  auto file = store_file_path(data_dir_, *path);
  if (!file) return error_answer(file.error());
  std::lock_guard lock(mutex_);
  if (auto rid = loaded(call, *file)) return ok_answer(*rid);
  auto read = read_store_file(*file);
  if (!read) return error_answer(read.error());
  Json data = read->value_or(*defaults);
  const std::int64_t rid =
      call.bridge.resources().add(std::make_shared<StoreResource>(*file, std::move(data), std::move(*defaults)));
  loaded_[*file] = rid;
  return ok_answer(rid);
}

Answer StorePlugin::get_store(PluginCall& call) {
  auto path = text_arg(call.payload, "path", "get_store");
  if (!path) return error_answer(path.error());
  auto file = store_file_path(data_dir_, *path);
  if (!file) return error_answer(file.error());
  std::lock_guard lock(mutex_);
  auto rid = loaded(call, *file);
  return ok_answer(rid ? Json(*rid) : Json(nullptr));
}

bool StorePlugin::handle(PluginCall& call) {
  if (call.command == "load" || call.command == "get_store") {
    call.respond(call.command == "load" ? load(call) : get_store(call));
    return true;
  }
  const auto& commands = store_commands();
  auto command = commands.find(call.command);
  if (command == commands.end()) return false;
  call.respond(run(call, command->second));
  return true;
}

}  // namespace mireval::webview
