#include "app/command_table.hpp"

#include <stdexcept>

namespace mireval::app {

std::vector<std::string> CommandRow::argument_names() const {
  // Every key is read even after a refusal, so an empty payload shows them all.
  const Json none = Json::object();
  CallArgs in(name, none, webview::Wording::Typed);
  bind(in);
  return in.keys();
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
