// The agents that can be installed and the agents whose relay configuration can be written are
// the same ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/config/agent_table.hpp"
#include "commands/env/tool_table.hpp"

namespace {

using namespace mireval;

TEST(AgentTable, EveryInstallableAgentCanBeConfiguredAndNoOtherTool) {
  std::vector<std::string> installable;
  for (const auto& tool : tools::all_tools()) {
    if (tool.agent) installable.emplace_back(tool.id);
  }
  std::vector<std::string> configurable;
  for (const auto& row : config::agent_config_rows()) configurable.emplace_back(row.agent);
  EXPECT_EQ(installable, configurable);
}

}  // namespace
