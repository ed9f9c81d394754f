// The key-value store plug-in ("store"): JSON object files inside the application's data
// folder, each loaded once as a resource that the page reaches by id.
//   load {path, options?: {defaults?: object}} -> resource id; the file's object, or the
//        defaults (else {}) in memory while there is no file; a store loaded already keeps its id
//   get_store {path} -> the id of the loaded store, or null
//   get {rid, key} -> the value, or null; has {rid, key} -> boolean
//   set {rid, key, value} -> null; delete {rid, key} -> whether there was one
//   clear {rid} -> null (no entries); reset {rid} -> null (the defaults again)
//   keys, values, entries ([key, value] pairs), length {rid}: in the order of insertion
//   save {rid} -> null, written atomically; reload {rid} -> null, read from the file again
// Nothing reaches the file before `save`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "webview/plugin.hpp"

namespace mireval::webview {

class StorePlugin : public Plugin {
 public:
  explicit StorePlugin(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  std::string_view name() const override { return "store"; }
  bool handle(PluginCall& call) override;

 private:
  Answer load(PluginCall& call);
  Answer get_store(PluginCall& call);
  std::optional<std::int64_t> loaded(PluginCall& call, const std::filesystem::path& file);

  std::filesystem::path data_dir_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::int64_t> loaded_;  // store file -> resource id
};

}  // namespace mireval::webview
