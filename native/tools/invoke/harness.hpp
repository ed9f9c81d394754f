// mireval-invoke: calls dispatch_command exactly as the window does and prints what the page
// would see, one line each:
//   event NAME JSON      an event, as it is emitted
//   ok JSON              a successful answer
//   err JSON-STRING      a rejection
//
//   mireval-invoke NAME [JSON]   one call (payload {} when JSON is left out); exits 0 once answered
//   mireval-invoke -             calls from standard input, one per line:
//       NAME [JSON]              a call; a synchronous one is answered before the next line is read
//       send NAME [JSON]         a call whose answer is printed when it comes, without waiting
//       wait MS                  pauses
//       wait-event NAME MS       waits for an event of that name not yet waited for
//                                (prints "timeout NAME" when none comes in time)
//     after the end of input it waits for the answers still to come, then exits 0.
// Exit code 2 on a usage error.
#pragma once

#include "app/command_table.hpp"

namespace mireval::tools {

int run_invoke(int argc, char** argv, const app::CommandTable& table);

}  // namespace mireval::tools
