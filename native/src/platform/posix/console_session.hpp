// The processes of a console's session on Linux. The program started in a console leads a
// session of its own; everything it starts there stays in that session, also what a job-control
// shell puts in process groups of their own (`&`) and what ignores the hang-up (`nohup`).
#pragma once

#include <sys/types.h>

#include <chrono>

namespace mireval::platform {

// Ends every process of the session led by `leader` but the leader itself: hangs them up
// (SIGHUP, then SIGCONT so that stopped ones see it), waits up to `grace` for them to end and
// kills those still there. The leader must not have been reaped yet: while its number is taken,
// no process outside the session can carry that session id.
void end_session_members(pid_t leader, std::chrono::milliseconds grace);

}  // namespace mireval::platform
