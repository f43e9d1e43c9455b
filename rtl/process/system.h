// Process start-up and the process's own facts: locale, arguments, executable name, beep.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/text/text.h"

namespace rtl {

// Sets the user's default locale, takes the code page and the collation from it, keeps
// the arguments (decoded from the code page; on Windows cut from the raw command line,
// argc and argv unused) and, on POSIX, has the signal module ignore SIGPIPE and SIGXFSZ,
// so that a closed pipe and a file-size limit are failed writes.
// Called once, first thing in main.
void SystemStart(int argc, char** argv);

// The arguments after the program name.
const std::vector<Text>& CommandLineArguments();

// The file-name part of the running executable's path (extension kept).
Text ProgramFileName();

// The system's default alert: a BEL on the controlling terminal, if there is one.
void MessageBeep();

// The process error mode: kFailCriticalErrors keeps the system from showing its
// critical-error dialogs. Gives the previous mode; a system without one gives 0 and
// changes nothing.
constexpr uint32_t kFailCriticalErrors = 1;
uint32_t SetErrorMode(uint32_t mode);

}  // namespace rtl
