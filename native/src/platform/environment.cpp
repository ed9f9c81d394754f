#include "platform/environment.hpp"

#include <mutex>

#include "base/ascii_case.hpp"

namespace mireval::platform {
namespace {

struct Store {
  std::mutex mutex;
  Environment env = read_process_environment();
};

Store& store() {
  static Store instance;
  return instance;
}

bool env_name_equal(std::string_view a, std::string_view b) {
  if (!kEnvNamesIgnoreCase) return a == b;
  return base::equal_ignoring_case(a, b);
}

}  // namespace

Environment::Environment(Pairs pairs) : pairs_(std::move(pairs)) {}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const auto& [key, value] : pairs_) {
    if (env_name_equal(key, name)) return value;
  }
  return std::nullopt;
}

void Environment::set(std::string_view name, std::string_view value) {
  for (auto& [key, existing] : pairs_) {
    if (env_name_equal(key, name)) {
      existing = std::string(value);
      return;
    }
  }
  pairs_.emplace_back(std::string(name), std::string(value));
}

void Environment::remove(std::string_view name) {
  std::erase_if(pairs_, [&](const auto& pair) { return env_name_equal(pair.first, name); });
}

namespace env_store {

std::optional<std::string> get(std::string_view name) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  return s.env.get(name);
}

void set(std::string_view name, std::string_view value) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.env.set(name, value);
}

void remove(std::string_view name) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.env.remove(name);
}

Environment snapshot() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  return s.env;
}

}  // namespace env_store

std::string expand_env_references(std::string_view text, const Environment& env) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('%', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value;
    if (!name.empty()) {
      for (const auto& [key, v] : env.pairs()) {
        if (base::equal_ignoring_case(key, name)) {
          value = v;
          break;
        }
      }
    }
    if (value) {
      out += *value;
      pos = close + 1;
    } else {
      // Not a reference: keep the first "%" and look again from the second one.
      out.append(text.substr(open, close - open));
      pos = close;
    }
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace mireval::platform
