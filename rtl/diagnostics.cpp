#include "rtl/diagnostics.h"

#include <exception>

#include "rtl/codepage.h"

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
  bytes += '\n';
  WriteStderrBytes(bytes);
}

}  // namespace rtl
