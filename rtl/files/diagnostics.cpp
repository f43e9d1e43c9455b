#include "rtl/files/diagnostics.h"

#include <exception>

#include "rtl/files/stdout_writer.h"
#include "rtl/text/codepage.h"

namespace rtl {

void WriteDiagnostic(TextView message) {
  Text line = u"lautdreher: ";
  line += message;
  std::string bytes;
  try {
    bytes = EncodeAnsi(line);
  } catch (const std::exception&) {
    return;  // no converter for the code page: nothing sensible to write
  }
  bytes += DiagnosticLineEnd();
  // Console lines still in the buffer come first where both streams reach one place (the
  // console on standard error while the result goes to standard output, or 2>&1). A
  // failing standard output shows again at the console's next write.
  try {
    StdoutFlush();
  } catch (const std::exception&) {
  }
  WriteStderrBytes(bytes);
}

void RepeatOnStandardError(TextView message) {
  if (!StandardErrorShowsConsole()) WriteDiagnostic(message);
}

}  // namespace rtl
