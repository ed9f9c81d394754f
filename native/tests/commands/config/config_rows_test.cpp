#include <gtest/gtest.h>

#include "commands/config/config_sandbox.hpp"

namespace {

using namespace mireval;

// Each command reads its keys in order, with the kinds the page sends.
TEST(ConfigRows, ArgumentKeysInReadingOrder) {
  test::ConfigSandbox box;
  const std::string script =
      "set_mirror {}\n"
      "set_mirror {\"tool\":\"npm\"}\n"
      "set_mirror {\"tool\":null,\"url\":\"u\"}\n"
      "set_all_mirrors {\"url\":1}\n"
      "apply_agent_config {\"agent\":\"claude\",\"model\":\"m\"}\n"
      "apply_agent_config {\"agent\":\"claude\",\"apiKey\":\"k\"}\n"
      "clear_agent_config {}\n"
      "get_current_mirrors {\"extra\":1}\n";
  auto r = test::invoke_script(box.env, script);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> expected = {
      "err \"invalid args `tool` for command `set_mirror`: command set_mirror missing required key tool\"",
      "err \"invalid args `url` for command `set_mirror`: command set_mirror missing required key url\"",
      "err \"invalid args `tool` for command `set_mirror`: invalid type: null, expected a string\"",
      "err \"invalid args `url` for command `set_all_mirrors`: invalid type: integer `1`, expected a string\"",
      "err \"invalid args `apiKey` for command `apply_agent_config`: command apply_agent_config missing required key "
      "apiKey\"",
      "err \"invalid args `model` for command `apply_agent_config`: command apply_agent_config missing required key "
      "model\"",
      "err \"invalid args `agent` for command `clear_agent_config`: command clear_agent_config missing required key "
      "agent\"",
      "ok {\"npm\":null,\"pip\":null,\"uv\":null}",
  };
  EXPECT_EQ(r.lines, expected);
}

}  // namespace
