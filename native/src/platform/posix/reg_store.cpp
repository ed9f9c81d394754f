#include "platform/posix/reg_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/ascii_case.hpp"
#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"

namespace mireval::platform::reg_store {
namespace {

using Json = nlohmann::ordered_json;

// An exclusive or shared lock on a lock file beside the store: the store itself is replaced by
// rename on every write, so it cannot carry the lock.
class FileLock {
 public:
  FileLock(const std::filesystem::path& store, bool exclusive) {
    std::error_code ec;
    if (store.has_parent_path()) std::filesystem::create_directories(store.parent_path(), ec);
    fd_ = ::open((store.native() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::filesystem::path location() {
  if (auto configured = env_store::get("MIREVAL_REG_STORE"); configured && !configured->empty()) {
    return *configured;
  }
  // The application data folder, as the configuration code names it.
  return home_dir().value_or(".") / ".kovrin-agent" / "registry.json";
}

std::optional<std::string> canonical_key(std::string_view key) {
  static const std::pair<std::string_view, std::string_view> kRoots[] = {{"HKCU", "HKEY_CURRENT_USER"},
                                                                         {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
                                                                         {"HKLM", "HKEY_LOCAL_MACHINE"},
                                                                         {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"}};
  const std::size_t slash = key.find('\\');
  const std::string_view root = key.substr(0, slash);
  for (const auto& [alias, full] : kRoots) {
    if (!base::equal_ignoring_case(root, alias)) continue;
    std::string rest = slash == std::string_view::npos ? "" : std::string(key.substr(slash));
    while (rest.size() > 1 && rest.back() == '\\') rest.pop_back();
    // Sub-key names are case-insensitive too: use the spelling of the two known keys.
    std::string canonical = std::string(full) + rest;
    for (std::string_view known : {kUserEnvironmentKey, kMachineEnvironmentKey}) {
      if (base::equal_ignoring_case(canonical, known)) return std::string(known);
    }
    return canonical;
  }
  return std::nullopt;
}

std::expected<Store, std::string> Store::load(const std::filesystem::path& file) {
  Store store;
  std::ifstream in(file, std::ios::binary);
  if (!in) return store;  // no file yet: an empty registry
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (buffer.str().empty()) return store;
  Json json = Json::parse(buffer.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::unexpected("registry store is not valid JSON: " + path_text(file));
  }
  for (const auto& [key_name, values] : json.items()) {
    Key key{key_name, {}};
    if (!values.is_object()) continue;
    for (const auto& [value_name, value] : values.items()) {
      if (!value.is_object()) continue;
      key.values.push_back({value_name, value.value("type", "REG_SZ"), value.value("data", "")});
    }
    store.keys_.push_back(std::move(key));
  }
  return store;
}

std::expected<void, std::string> Store::save(const std::filesystem::path& file) const {
  Json json = Json::object();
  for (const auto& key : keys_) {
    Json values = Json::object();
    for (const auto& value : key.values) values[value.name] = {{"type", value.type}, {"data", value.data}};
    json[key.name] = std::move(values);
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  auto written =
      write_file_atomic(file, json.dump(2, ' ', false, Json::error_handler_t::replace), AtomicWriteOptions{0600});
  if (!written) return std::unexpected(written.error().text());
  return {};
}

bool Store::has_key(std::string_view key) const {
  return std::any_of(keys_.begin(), keys_.end(), [&](const Key& k) { return base::equal_ignoring_case(k.name, key); });
}

std::optional<RegistryValue> Store::get(std::string_view key, std::string_view name) const {
  for (const auto& k : keys_) {
    if (!base::equal_ignoring_case(k.name, key)) continue;
    for (const auto& value : k.values) {
      if (base::equal_ignoring_case(value.name, name)) return value;
    }
  }
  return std::nullopt;
}

std::vector<RegistryValue> Store::values(std::string_view key) const {
  for (const auto& k : keys_) {
    if (base::equal_ignoring_case(k.name, key)) return k.values;
  }
  return {};
}

void Store::set(std::string_view key, const RegistryValue& value) {
  auto it =
      std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return base::equal_ignoring_case(k.name, key); });
  if (it == keys_.end()) {
    keys_.push_back({std::string(key), {}});
    it = std::prev(keys_.end());
  }
  for (auto& existing : it->values) {
    if (base::equal_ignoring_case(existing.name, value.name)) {
      // The registry keeps the name's first spelling.
      existing.type = value.type;
      existing.data = value.data;
      return;
    }
  }
  it->values.push_back(value);
}

bool Store::remove(std::string_view key, std::string_view name) {
  for (auto& k : keys_) {
    if (!base::equal_ignoring_case(k.name, key)) continue;
    const auto before = k.values.size();
    std::erase_if(k.values, [&](const RegistryValue& v) { return base::equal_ignoring_case(v.name, name); });
    return k.values.size() != before;
  }
  return false;
}

std::expected<void, std::string> update(const std::filesystem::path& file, const std::function<bool(Store&)>& change) {
  FileLock lock(file, true);
  auto store = Store::load(file);
  if (!store) return std::unexpected(store.error());
  if (!change(*store)) return {};
  return store->save(file);
}

std::expected<Store, std::string> read_locked(const std::filesystem::path& file) {
  FileLock lock(file, false);
  return Store::load(file);
}

}  // namespace mireval::platform::reg_store
