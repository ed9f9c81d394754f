// A thread with a stack of a chosen size, for work that needs more stack than the main
// thread has.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace mireval::platform {

// Runs `body` on a new thread with `stack_bytes` of stack and waits for it to end. Error: the
// system's reason why the thread could not be created. `body` must not throw.
std::expected<void, std::string> run_on_stack_thread(std::size_t stack_bytes, std::function<void()> body);

}  // namespace mireval::platform
