// Linux stand-in for Windows' reg: add, query and delete of string values, kept in the JSON
// registry store (platform/posix/reg_store.hpp), with reg's output layout and exit codes.
//
//   reg query KEY [/v NAME]
//   reg add KEY /v NAME [/t REG_SZ|REG_EXPAND_SZ] [/d DATA] [/f]
//   reg delete KEY /v NAME [/f]
//
// The machine keys (HKLM) can be read but not changed, as for a user without administrator
// rights; tests plant machine values in the store file itself.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii_case.hpp"
#include "platform/posix/reg_store.hpp"

namespace {

namespace store = mireval::platform::reg_store;
using mireval::base::equal_ignoring_case;
using mireval::platform::RegistryValue;

constexpr const char* kSuccess = "The operation completed successfully.\r\n";
constexpr const char* kNotFound = "ERROR: The system was unable to find the specified registry key or value.\r\n";

int fail(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  return 1;
}

int invalid_syntax(const std::string& operation) {
  return fail("ERROR: Invalid syntax.\r\nType \"REG " + operation + " /?\" for usage.\r\n");
}

struct Options {
  std::optional<std::string> value_name;
  std::string type = "REG_SZ";
  std::string data;
  bool force = false;
};

std::optional<Options> parse_options(const std::vector<std::string>& args, std::size_t from) {
  Options options;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (equal_ignoring_case(a, "/v")) {
      options.value_name = next();
      if (!options.value_name) return std::nullopt;
    } else if (equal_ignoring_case(a, "/ve")) {
      options.value_name = "";
    } else if (equal_ignoring_case(a, "/t")) {
      auto type = next();
      if (!type) return std::nullopt;
      options.type = *type;
    } else if (equal_ignoring_case(a, "/d")) {
      auto data = next();
      if (!data) return std::nullopt;
      options.data = *data;
    } else if (equal_ignoring_case(a, "/f")) {
      options.force = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

void print_value(const RegistryValue& value) {
  std::printf("    %s    %s    %s\r\n", value.name.c_str(), value.type.c_str(), value.data.c_str());
}

bool is_machine_key(const std::string& key) { return key.rfind("HKEY_LOCAL_MACHINE", 0) == 0; }

// The two environment keys always exist on Windows, even when they hold no value.
bool key_exists(const store::Store& s, const std::string& key) {
  return s.has_key(key) || key == mireval::platform::kUserEnvironmentKey ||
         key == mireval::platform::kMachineEnvironmentKey;
}

int query(const std::string& key, const Options& options) {
  auto s = store::read_locked(store::location());
  if (!s) return fail("ERROR: " + s.error() + "\r\n");
  if (!key_exists(*s, key)) return fail(kNotFound);
  if (options.value_name) {
    auto value = s->get(key, *options.value_name);
    if (!value) return fail(kNotFound);
    std::printf("\r\n%s\r\n", key.c_str());
    print_value(*value);
    std::printf("\r\n");
    return 0;
  }
  std::printf("\r\n%s\r\n", key.c_str());
  for (const auto& value : s->values(key)) print_value(value);
  std::printf("\r\n");
  return 0;
}

int add(const std::string& key, const Options& options) {
  if (!options.value_name) return invalid_syntax("ADD");
  if (options.type != "REG_SZ" && options.type != "REG_EXPAND_SZ") {
    return fail("ERROR: the reg stand-in keeps only REG_SZ and REG_EXPAND_SZ values.\r\n");
  }
  if (is_machine_key(key)) return fail("ERROR: Access is denied.\r\n");
  auto result = store::update(store::location(), [&](store::Store& s) {
    s.set(key, RegistryValue{*options.value_name, options.type, options.data});
    return true;
  });
  if (!result) return fail("ERROR: " + result.error() + "\r\n");
  std::fputs(kSuccess, stdout);
  return 0;
}

int remove(const std::string& key, const Options& options) {
  if (!options.value_name) return invalid_syntax("DELETE");
  if (is_machine_key(key)) return fail("ERROR: Access is denied.\r\n");
  bool removed = false;
  auto result = store::update(store::location(), [&](store::Store& s) {
    removed = s.remove(key, *options.value_name);
    return removed;
  });
  if (!result) return fail("ERROR: " + result.error() + "\r\n");
  if (!removed) return fail(kNotFound);
  std::fputs(kSuccess, stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 3) return fail("ERROR: Invalid syntax.\r\nType \"REG /?\" for usage.\r\n");
  const std::string& operation = args[1];
  const std::string op_upper = mireval::base::ascii_upper(operation);
  auto key = store::canonical_key(args[2]);
  if (!key) return fail("ERROR: Invalid key name.\r\nType \"REG " + op_upper + " /?\" for usage.\r\n");
  auto options = parse_options(args, 3);
  if (!options) return invalid_syntax(op_upper);
  if (op_upper == "QUERY") return query(*key, *options);
  if (op_upper == "ADD") return add(*key, *options);
  if (op_upper == "DELETE") return remove(*key, *options);
  return fail("ERROR: Invalid syntax.\r\nType \"REG /?\" for usage.\r\n");
}
