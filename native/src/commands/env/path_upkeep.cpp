#include "commands/env/path_upkeep.hpp"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <vector>

#include "base/text.hpp"
#include "commands/env/path_list.hpp"
#include "commands/env/probes.hpp"
#include "commands/shared/app_paths.hpp"
#include "commands/shared/reg_program.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_text.hpp"
#include "platform/reg_listing.hpp"
#include "platform/registry.hpp"

namespace mireval::env {
namespace {

namespace fs = std::filesystem;

// Serialises the read-append-write of the process PATH between threads (environment checks
// run side by side, and batch workers add the scripts folder), so no append is lost.
std::mutex& process_path_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Missing, or not valid Unicode: empty.
std::string read_process_path() {
  auto value = platform::env_store::get("PATH");
  if (!value || !base::is_valid_utf8(*value)) return {};
  return *value;
}

void append_to_process_path(const std::vector<std::string>& entries) {
  std::lock_guard lock(process_path_mutex());
  platform::env_store::set("PATH", append_path_entries(read_process_path(), entries, platform::kPathListSeparator));
}

// The Path value of a listing that reg answered with exit code 0, as stored.
std::optional<std::string> listed_path(const platform::ProcessOutput& listing, platform::RegistryHive hive) {
  auto value = read_reg_path_value(platform::decode_reg_listing(listing.stdout_bytes));
  if (!value) return std::nullopt;
  return platform::exact_listed_data(hive, "Path", std::move(*value));
}

std::string read_failure(std::string_view detail) { return fmt::format("Failed to read user PATH: {}", detail); }

// The user Path; empty text when the user has no Path value. Any other failure is an error:
// writing back after it would replace the whole user Path with one folder.
std::expected<std::string, std::string> read_user_path() {
  auto listing = commands::run_reg({"query", std::string(commands::kUserEnvironmentRegKey), "/v", "Path"});
  if (!listing) return std::unexpected(read_failure(listing.error().text()));
  if (listing->exit_code == 0) {
    if (auto value = listed_path(*listing, platform::RegistryHive::CurrentUser)) return *value;
    return std::unexpected(read_failure("reg listed no Path value"));
  }
  // reg ends with exit code 1 both when the value does not exist and when it cannot be read;
  // the registry itself tells the two apart.
  auto stored = platform::read_environment_value(platform::RegistryHive::CurrentUser, "Path");
  if (!stored) return std::unexpected(read_failure(stored.error().text()));
  if (!*stored) return std::string();
  const std::string said = commands::reg_said(*listing);
  return std::unexpected(
      read_failure(said.empty() ? fmt::format("reg query ended with exit code {}", listing->exit_code) : said));
}

// The code point of the UTF-8 sequence at `i`, and its length (the text is valid UTF-8).
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length == 1 || i + length > text.size()) return lead;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

// Splits at characters with the Unicode White_Space property.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); i += length) {
    const bool blank = base::is_unicode_white_space(code_point_at(text, i, length));
    if (blank && start != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = i;
    }
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// "3.13.13" from "Python 3.13.13": the first word holding a "."; "3.13" without one.
std::string python_version_word(const std::optional<std::string>& version) {
  if (version) {
    for (std::string_view word : words(*version)) {
      if (word.find('.') != std::string_view::npos) return std::string(word);
    }
  }
  return "3.13";
}

}  // namespace

void refresh_process_path() {
  // Read through the registry itself, not through reg's listing: no process to wait for, and
  // the data come exactly as stored. Read first, outside the lock: other threads need not wait.
  std::vector<std::string> entries;
  for (const auto hive : {platform::RegistryHive::LocalMachine, platform::RegistryHive::CurrentUser}) {
    auto value = platform::read_environment_value(hive, "Path");
    if (!value || !*value || ((*value)->type != "REG_SZ" && (*value)->type != "REG_EXPAND_SZ")) continue;
    for (auto& entry : split_path_entries((*value)->data, kRegistryPathSeparator)) entries.push_back(std::move(entry));
  }
  append_to_process_path(entries);
}

fs::path python_scripts_dir() { return python_scripts_dir(probe_python().version); }

fs::path python_scripts_dir(const std::optional<std::string>& python_version) {
  const fs::path base =
      platform::roaming_app_data_dir().value_or(commands::home_dir_or_current() / "AppData" / "Roaming");
  const std::string word = python_version_word(python_version);
  std::string_view version = word;
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  const std::size_t dot = version.find('.');
  const std::string_view major = version.substr(0, dot);
  std::string_view minor = "13";
  if (dot != std::string_view::npos) {
    const std::string_view rest = version.substr(dot + 1);
    minor = rest.substr(0, rest.find('.'));
  }
  return base / "Python" / platform::path_from_text(fmt::format("Python{}{}", major, minor)) / "Scripts";
}

std::expected<std::string, std::string> add_python_scripts_to_user_path(std::string_view message) {
  const std::string folder = platform::path_text(python_scripts_dir());
  append_to_process_path({folder});

  auto user_path = read_user_path();
  if (!user_path) return std::unexpected(user_path.error());
  const std::string updated = append_path_entry(*user_path, folder, kRegistryPathSeparator);
  if (updated != *user_path) {
    const std::string key(commands::kUserEnvironmentRegKey);
    auto written = commands::run_reg({"add", key, "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", updated, "/f"});
    if (!written) return std::unexpected(fmt::format("Failed to update user PATH: {}", written.error().text()));
    if (written->exit_code != 0) {
      return std::unexpected(fmt::format("Failed to update user PATH (exit code {})", written->exit_code));
    }
  }
  return fmt::format("{}\nAdded Python user Scripts to PATH: {}", message, folder);
}

}  // namespace mireval::env
