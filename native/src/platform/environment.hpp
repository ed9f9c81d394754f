// Environment blocks and the one locked store of the application's own environment.
//
// Nothing calls setenv after start-up: the store is read from the process once, changed only
// through its functions, and every child process gets an explicit environment built from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mireval::platform {

// The separator of the process PATH: ";" on Windows, ":" elsewhere.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
inline constexpr bool kEnvNamesIgnoreCase = true;
#else
inline constexpr char kPathListSeparator = ':';
inline constexpr bool kEnvNamesIgnoreCase = false;
#endif

// An ordered list of variables; names compare as the platform compares them.
class Environment {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  Environment() = default;
  explicit Environment(Pairs pairs);

  std::optional<std::string> get(std::string_view name) const;
  // Replaces the value of an existing variable in place, else appends it.
  void set(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  const Pairs& pairs() const { return pairs_; }

 private:
  Pairs pairs_;
};

// Replaces each %NAME% whose NAME is set in `env` (letter case ignored) by its value; other
// text, an unknown %NAME% and a lone "%" included, stays as it is.
std::string expand_env_references(std::string_view text, const Environment& env);

// The application's own environment, read from the process on first use.
namespace env_store {
std::optional<std::string> get(std::string_view name);
void set(std::string_view name, std::string_view value);
void remove(std::string_view name);
Environment snapshot();
}  // namespace env_store

// The environment of this process as the operating system holds it (platform-specific).
Environment read_process_environment();

}  // namespace mireval::platform
