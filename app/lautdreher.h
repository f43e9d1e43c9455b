// What the entry needs of the main program: its body and the exit statuses it gives.
#pragma once

#include "app/command_request.h"

namespace lautdreher {

// Exit statuses: a script tells a saved result from a failed run, a refused command line
// and an abort. An error that escapes the top-level handler also ends with kExitFailure.
constexpr int kExitSuccess = 0;    // result file saved; help screen asked for
constexpr int kExitFailure = 1;    // list not loaded, result not saved, error reported
constexpr int kExitUsage = 2;      // command line refused
constexpr int kExitAborted = 130;  // search aborted with Escape, as a shell shows Ctrl+C

// The program body between module start-up and termination, for the command line read at
// start-up (TakeCommandLine): the version, or the banner and then the help screen, a
// refusal or the run. Gives the exit status.
int ProgramBody(const CommandRequest& request);

}  // namespace lautdreher
