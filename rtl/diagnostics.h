// Reasons and warnings for the user on standard error, apart from the console transcript
// on standard output: one line each, "lautdreher: " and the German text.
#pragma once

#include <string>

#include "rtl/text.h"

namespace rtl {

// Writes "lautdreher: " + message and a line end to standard error, in the process code
// page. A failing standard error is ignored: the message is an addition to what the
// console already said, never a reason to end the run.
void WriteDiagnostic(TextView message);

// Platform part: writes the bytes to standard error, ignoring failures.
void WriteStderrBytes(const std::string& bytes);

}  // namespace rtl
