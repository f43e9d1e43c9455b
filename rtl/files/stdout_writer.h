// The standard output writer: code-page conversion, a 128-byte buffer for files and pipes,
// a flush at every write on a terminal, and EInOutError when output fails.
#pragma once

#include <string_view>

#include "rtl/text/exceptions.h"
#include "rtl/text/text.h"

namespace rtl {

// Converts the text to the output code page and writes it. Raises EInOutError when
// standard output cannot be opened (105) or written (the system's code); the failed
// state is reset, so the next write tries again.
void StdoutWrite(TextView text);

// Writes bytes that are already encoded (terminal control sequences), flushed at once
// like terminal output. Raises like StdoutWrite.
void StdoutWriteBytes(std::string_view bytes);

// Writes out what is buffered now, so that a line written to standard error next comes
// after it where both streams go to the same place. Raises like StdoutWrite.
void StdoutFlush();

// Writes out what is still buffered; called once at program end. Gives how that last
// write failed, or no failure (the caller decides how to report it).
IoFailure StdoutFinish();

// True when standard output is a terminal (decided when the writer opens).
bool StdoutIsTerminal();

// Raised once, by the first write that finds the reader of standard output gone (a pipe
// whose reader has closed it, as `| head` does): the run stops and writes nothing more,
// like any filter whose reader went away. Not an error of the run, so no handler of the
// error family catches it or reports it; the entry ends the process (EndForGoneReader).
struct StandardOutputGone {};

// Notes that the reader of standard output is gone and raises StandardOutputGone; for the
// result stream ("-"), which writes to the same pipe past the writer. From then on the
// writer drops everything.
[[noreturn]] void ReaderOfStandardOutputGone();

// True once a write found the reader of standard output gone.
bool StandardOutputReaderGone();

// Ends the run whose standard output lost its reader: POSIX ends by SIGPIPE (status 141
// in the shell) unless the caller ignored SIGPIPE; otherwise, and on Windows, writes
// "Standardausgabe geschlossen (Datenübergabe unterbrochen)" on standard error and gives
// the exit status 1.
int EndForGoneReader();
// Its report: that line, below the console's last line where both share standard error.
void ReportGoneReader();

// WriteDiagnostic, on a line of its own where standard error shows the console and the
// console's last line is still open ("Speichere Outdatei ..." in `>log 2>&1`).
void WriteDiagnosticBelowConsole(TextView message);

// Platform part: the writer's view of descriptor 1.
struct StdoutTarget {
  IoFailure io_result;    // failed: standard output is unusable (105)
  bool terminal = false;  // flush at every write
};
StdoutTarget OpenStdoutTarget();
// Writes all bytes; gives how that failed, or no failure.
IoFailure WriteStdoutTarget(const char* data, size_t size);
// True when the failure of a write means that the reader of the pipe has gone.
bool MeansReaderGone(const IoFailure& failure);
// The output code page's conversion for the target.
std::string EncodeForStdout(TextView text, bool terminal);

}  // namespace rtl
