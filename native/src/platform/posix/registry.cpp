#include "platform/registry.hpp"

#include <cerrno>

#include "platform/posix/reg_store.hpp"

namespace mireval::platform {
namespace {

std::string_view key_of(RegistryHive hive) {
  return hive == RegistryHive::CurrentUser ? kUserEnvironmentKey : kMachineEnvironmentKey;
}

}  // namespace

std::expected<std::optional<RegistryValue>, OsError> read_environment_value(RegistryHive hive, std::string_view name) {
  auto store = reg_store::read_locked(reg_store::location());
  if (!store) return std::unexpected(OsError{EIO, store.error()});
  return store->get(key_of(hive), name);
}

std::expected<std::vector<RegistryValue>, OsError> read_environment_values(RegistryHive hive) {
  auto store = reg_store::read_locked(reg_store::location());
  if (!store) return std::unexpected(OsError{EIO, store.error()});
  return store->values(key_of(hive));
}

}  // namespace mireval::platform
