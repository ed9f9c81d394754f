#include "app/command_table.hpp"

#include <stdexcept>

namespace mireval::app {

std::optional<std::string> Args::optional_text(std::size_t i) const {
  if (const auto* v = std::get_if<std::string>(&values_.at(i))) return *v;
  return std::nullopt;
}

std::optional<bool> Args::optional_boolean(std::size_t i) const {
  if (const auto* v = std::get_if<bool>(&values_.at(i))) return *v;
  return std::nullopt;
}

std::optional<std::uint64_t> Args::optional_u64(std::size_t i) const {
  if (const auto* v = std::get_if<std::uint64_t>(&values_.at(i))) return *v;
  return std::nullopt;
}

std::optional<std::vector<std::string>> Args::optional_text_list(std::size_t i) const {
  if (const auto* v = std::get_if<std::vector<std::string>>(&values_.at(i))) return *v;
  return std::nullopt;
}

CommandTable& CommandTable::global() {
  static CommandTable table;
  return table;
}

void CommandTable::add(CommandRow row) {
  const std::string name = row.name;
  if (!rows_.emplace(name, std::move(row)).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

const CommandRow* CommandTable::find(std::string_view name) const {
  auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, row] : rows_) out.push_back(name);
  return out;
}

CommandRegistrar::CommandRegistrar(std::initializer_list<CommandRow> rows) {
  for (const auto& row : rows) CommandTable::global().add(row);
}

}  // namespace mireval::app
