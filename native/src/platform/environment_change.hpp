// Telling the programs of the user's session that the user's environment variables changed, as
// Windows' own tools do after writing them: Explorer then hands the new values to the programs
// started from it (the Start menu, a new console) without a new sign-in. Elsewhere nothing is
// told: a new process reads the variables anew.
#pragma once

namespace mireval::platform {

// Returns once every window has taken the news or a short wait for it has passed; a window that
// does not answer (a hung program) is not waited for.
void announce_environment_change();

}  // namespace mireval::platform
