// The file that stands in for the registry on Linux: registry keys with their typed values, in
// one JSON file shared by the "reg" stand-in and the platform's registry reader.
//
//   {"HKEY_CURRENT_USER\\Environment": {"Path": {"type": "REG_EXPAND_SZ", "data": "..."}}}
//
// Its location is MIREVAL_REG_STORE, by default "registry.json" in the application data folder.
// It is written with mode 0600, since it holds API keys.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/registry.hpp"

namespace mireval::platform::reg_store {

std::filesystem::path location();

// "HKCU\Environment" and "HKEY_CURRENT_USER\Environment" (any letter case) name the same key;
// answers the canonical full name, or none for a root this store does not know.
std::optional<std::string> canonical_key(std::string_view key);

class Store {
 public:
  static std::expected<Store, std::string> load(const std::filesystem::path& file);
  std::expected<void, std::string> save(const std::filesystem::path& file) const;

  bool has_key(std::string_view key) const;
  // Value names compare without regard to ASCII letter case, as in the registry.
  std::optional<RegistryValue> get(std::string_view key, std::string_view name) const;
  std::vector<RegistryValue> values(std::string_view key) const;
  void set(std::string_view key, const RegistryValue& value);
  bool remove(std::string_view key, std::string_view name);

 private:
  struct Key {
    std::string name;
    std::vector<RegistryValue> values;
  };
  std::vector<Key> keys_;
};

// Runs `change` on the store under an exclusive lock of the file, then saves it when
// `change` answers true. Readers take a shared lock.
std::expected<void, std::string> update(const std::filesystem::path& file, const std::function<bool(Store&)>& change);
std::expected<Store, std::string> read_locked(const std::filesystem::path& file);

}  // namespace mireval::platform::reg_store
