#include "webview/plugins/store.hpp"

#include <fmt/format.h>

#include <functional>

#include "webview/bridge.hpp"
#include "webview/call_args.hpp"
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

using StoreCommand = std::function<std::expected<Json, std::string>(StoreResource&, CallArgs& in)>;

std::expected<std::string, std::string> key_of(CallArgs& in) {
  std::string key = in.text("key");
  if (!in) return std::unexpected(in.error());
  return key;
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
       [](StoreResource& store, CallArgs& in) -> std::expected<Json, std::string> {
         auto key = key_of(in);
         if (!key) return std::unexpected(key.error());
         auto it = store.data.find(*key);
         return it == store.data.end() ? Json(nullptr) : *it;
       }},
      {"has",
       [](StoreResource& store, CallArgs& in) -> std::expected<Json, std::string> {
         auto key = key_of(in);
         if (!key) return std::unexpected(key.error());
         return Json(store.data.contains(*key));
       }},
      {"set",
       [](StoreResource& store, CallArgs& in) -> std::expected<Json, std::string> {
         auto key = key_of(in);
         if (!key) return std::unexpected(key.error());
         const Json* value = in.value("value");
         if (value == nullptr) {
           in.reject_missing("value");
           return std::unexpected(in.error());
         }
         store.data[*key] = *value;
         return Json(nullptr);
       }},
      {"delete",
       [](StoreResource& store, CallArgs& in) -> std::expected<Json, std::string> {
         auto key = key_of(in);
         if (!key) return std::unexpected(key.error());
         return Json(store.data.erase(*key) > 0);
       }},
      {"clear",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         store.data = Json::object();
         return Json(nullptr);
       }},
      {"reset",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         store.data = store.defaults;
         return Json(nullptr);
       }},
      {"keys",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         return entry_list(store.data, [](const std::string& key, const Json&) { return Json(key); });
       }},
      {"values",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         return entry_list(store.data, [](const std::string&, const Json& value) { return value; });
       }},
      {"entries",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         return entry_list(store.data, [](const std::string& key, const Json& value) {
           return Json::array({key, value});
         });
       }},
      {"length",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> { return Json(store.data.size()); }},
      {"save",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         auto written = write_store_file(store.file, store.data);
         if (!written) return std::unexpected(written.error());
         return Json(nullptr);
       }},
      {"reload",
       [](StoreResource& store, CallArgs&) -> std::expected<Json, std::string> {
         auto read = read_store_file(store.file);
         if (!read) return std::unexpected(read.error());
         store.data = read->value_or(store.defaults);
         return Json(nullptr);
       }},
  };
  return commands;
}

// The defaults of "load": its options' defaults, or an empty object.
std::expected<Json, std::string> defaults_of(CallArgs& in) {
  const Json* options = in.optional_map("options");
  if (!in) return std::unexpected(in.error());
  if (options == nullptr) return Json::object();
  CallArgs option = in.within(*options);
  const Json* defaults = option.optional_map("defaults");
  if (!option) return std::unexpected(option.error());
  return defaults == nullptr ? Json::object() : *defaults;
}

// Runs one command on the store that the call's rid names.
Answer run(PluginCall& call, const StoreCommand& command) {
  CallArgs in(call.command, call.payload);
  if (in.present("rid") == nullptr) in.reject_missing("rid");
  const std::int64_t rid = in.id("rid", "expected a resource id");
  if (!in) return error_answer(in.error());
  auto store = call.bridge.resources().get<StoreResource>(rid);
  if (!store) return error_answer(fmt::format("resource id {} is invalid", rid));
  std::lock_guard lock(store->mutex);
  auto result = command(*store, in);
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
  CallArgs in(call.command, call.payload);
  const std::string path = in.text("path");
  if (!in) return error_answer(in.error());
  auto defaults = defaults_of(in);
  if (!defaults) return error_answer(defaults.error());
  auto file = store_file_path(data_dir_, path);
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
  CallArgs in(call.command, call.payload);
  const std::string path = in.text("path");
  if (!in) return error_answer(in.error());
  auto file = store_file_path(data_dir_, path);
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
