#include <sys/stat.h>
#include <unistd.h>

#include "rtl/files/diagnostics.h"
#include "rtl/files/file_io_posix.h"

namespace rtl {

std::string_view DiagnosticLineEnd() { return "\n"; }

void WriteStderrBytes(const std::string& bytes) { (void)WriteDescriptor(STDERR_FILENO, bytes); }

bool StandardErrorShowsConsole() {
  struct stat out;
  struct stat err;
  if (::fstat(STDERR_FILENO, &err) != 0) return true;  // closed: nowhere to repeat it
  if (::fstat(STDOUT_FILENO, &out) != 0) return false;
  // One file or one terminal, whichever descriptor or open reached it.
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace rtl
