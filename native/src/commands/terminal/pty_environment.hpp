// The environment of a program started in a pseudo console: the application's own variables,
// with the machine and then the user variables of the registry laid over them, so that values
// written to the registry after the application started reach every new console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "platform/registry.hpp"

namespace mireval::terminal {

using platform::expand_env_references;

// The registry's values laid over `own` (the application's environment). Names match without
// regard to letter case, a later value replacing an earlier one; the machine variable
// "username" is left out; a user "path" is appended to the variable of that name after a
// separator instead of replacing it; REG_EXPAND_SZ values are expanded against `own`; trailing
// NUL characters are dropped; values of other types than REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ are skipped. Where the process PATH does not use ";", the registry's Path
// entries are joined with the platform's separator.
platform::Environment compose_pty_environment(const platform::Environment& own,
                                              const std::vector<platform::RegistryValue>& machine,
                                              const std::vector<platform::RegistryValue>& user);

// compose_pty_environment of the environment store's snapshot and the registry as it is now;
// a key that cannot be read counts as empty.
platform::Environment pty_environment();

}  // namespace mireval::terminal
