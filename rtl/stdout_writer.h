// The standard output writer: code-page conversion, a 128-byte buffer for files and pipes,
// a flush at every write on a terminal, and EInOutError when output fails.
#pragma once

#include <string_view>

#include "rtl/exceptions.h"
#include "rtl/text.h"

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

// Platform part: the writer's view of descriptor 1.
struct StdoutTarget {
  IoFailure io_result;    // failed: standard output is unusable (105)
  bool terminal = false;  // flush at every write
};
StdoutTarget OpenStdoutTarget();
// Writes all bytes; gives how that failed, or no failure.
IoFailure WriteStdoutTarget(const char* data, size_t size);
// The output code page's conversion for the target.
std::string EncodeForStdout(TextView text, bool terminal);

}  // namespace rtl
