// Process start-up and the process's own facts: locale, arguments, executable name, beep.
#pragma once

#include <vector>

#include "rtl/text.h"

namespace rtl {

// Sets the user's default locale, takes the code page and the collation from it, keeps
// the arguments (decoded from the code page) and ignores SIGPIPE, so that a closed pipe
// is a failed write. Called once, first thing in main.
void SystemStart(int argc, char** argv);

// The arguments after the program name.
const std::vector<Text>& CommandLineArguments();

// The file-name part of the running executable's path (extension kept).
Text ProgramFileName();

// The system's default alert: a BEL on the controlling terminal, if there is one.
void MessageBeep();

}  // namespace rtl
