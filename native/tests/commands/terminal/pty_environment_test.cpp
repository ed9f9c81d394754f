#include <gtest/gtest.h>

#include "commands/terminal/pty_environment.hpp"

namespace {

using namespace mireval::terminal;
using mireval::platform::Environment;
using mireval::platform::kEnvNamesIgnoreCase;
using mireval::platform::kPathListSeparator;
using mireval::platform::RegistryValue;

TEST(PtyEnvironment, ExpandsKnownReferencesOnly) {
  const Environment env({{"HOME", "/h"}, {"SystemRoot", "C:\\Windows"}, {"EMPTY", ""}});
  struct Case {
    const char* text;
    const char* expanded;
  };
  for (const Case& c : {Case{"%HOME%/bin", "/h/bin"}, Case{"%systemroot%\\x;%HOME%", "C:\\Windows\\x;/h"},
                        Case{"%NOPE%/a", "%NOPE%/a"}, Case{"50%", "50%"}, Case{"%%HOME%", "%/h"},
                        Case{"a%EMPTY%b", "ab"}, Case{"%NOPE%HOME%", "%NOPE/h"}, Case{"", ""}}) {
    EXPECT_EQ(expand_env_references(c.text, env), c.expanded) << c.text;
  }
}

TEST(PtyEnvironment, LaysMachineThenUserValuesOverTheOwnEnvironment) {
  const Environment own({{"PATH", "/usr/bin:/bin"}, {"HOME", "/h"}, {"KEEP", "own"}, {"USERNAME", "me"}});
  const std::vector<RegistryValue> machine = {
      {"username", "REG_SZ", "SYSTEM"},
      {"Shared", "REG_SZ", "machine"},
      {"Number", "REG_DWORD", "1"},
      {"Trailing", "REG_SZ", std::string("t\0\0", 3)},
  };
  const std::vector<RegistryValue> user = {
      {"shared", "REG_SZ", "user"},        {"Path", "REG_EXPAND_SZ", "%HOME%/tools;\"/opt/a;b\";;/opt/c"},
      {"Raw", "REG_SZ", "%HOME%"},         {"Multi", "REG_MULTI_SZ", "one"},
      {"USERNAME", "REG_SZ", "user-name"},
  };
  const Environment env = compose_pty_environment(own, machine, user);
  // Where PATH is ";"-separated the registry's entries are appended as they stand; elsewhere
  // they are split by the Windows rules and joined with ":".
  EXPECT_EQ(env.get("PATH"), kPathListSeparator == ';' ? "/usr/bin:/bin;/h/tools;\"/opt/a;b\";;/opt/c"
                                                       : "/usr/bin:/bin:/h/tools:/opt/a;b:/opt/c");
  EXPECT_EQ(env.get("KEEP"), "own");
  EXPECT_EQ(env.get("Shared"), "user");  // a later value replaces an earlier one whatever its case
  // One variable under the first spelling of its name; only Windows finds it by another case.
  EXPECT_EQ(env.get("shared"), kEnvNamesIgnoreCase ? std::optional<std::string>("user") : std::nullopt);
  EXPECT_FALSE(env.get("Number"));
  EXPECT_EQ(env.get("Trailing"), "t");
  EXPECT_EQ(env.get("Raw"), "%HOME%");
  EXPECT_EQ(env.get("Multi"), "one");
  EXPECT_EQ(env.get("USERNAME"), "user-name");  // only the machine's is left out
}

TEST(PtyEnvironment, MachinePathReplacesAndAUserPathAloneIsTakenAlone) {
  const Environment own(Environment::Pairs{{"PATH", "/usr/bin"}});
  const Environment both = compose_pty_environment(own, {{"Path", "REG_SZ", "/m1;/m2"}}, {{"PATH", "REG_SZ", "/u"}});
  EXPECT_EQ(both.get("PATH"), kPathListSeparator == ';' ? "/m1;/m2;/u" : "/m1:/m2:/u");
  const Environment alone = compose_pty_environment(Environment(), {}, {{"Path", "REG_SZ", "/u"}});
  EXPECT_EQ(alone.get("Path"), "/u");
}

}  // namespace
