// Reasons and warnings for the user on standard error, apart from the console transcript
// on standard output: one line each, "lautdreher: " and the German text.
#pragma once

#include <string>
#include <string_view>

#include "rtl/text/text.h"

namespace rtl {

// Writes "lautdreher: " + message and a line end (LF on POSIX, CR LF on Windows like the
// transcript) to standard error, in the process code page. A failing standard error is
// ignored: the message is an addition to what the console already said, never a reason
// to end the run.
void WriteDiagnostic(TextView message);

// Repeats a refusal that the console has shown on standard error, like WriteDiagnostic,
// so that a script whose standard output goes elsewhere sees the reason; unless standard
// error is where the console writes anyway (the same file or the same terminal: `>log
// 2>&1`, a plain terminal run, a result on standard output), where it stands once.
void RepeatOnStandardError(TextView message);

// Platform part: the line end of a diagnostic.
std::string_view DiagnosticLineEnd();

// Platform part: writes the bytes to standard error, ignoring failures.
void WriteStderrBytes(const std::string& bytes);

// Platform part: true when standard error is the same file or terminal as standard output
// (where the console writes), or closed.
bool StandardErrorShowsConsole();

}  // namespace rtl
