#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/codepage.h"
#include "rtl/os_error.h"
#include "rtl/stdout_writer.h"

namespace rtl {

StdoutTarget OpenStdoutTarget() {
  StdoutTarget target;
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    target.io_result = io_result::kFileNotOpen;
    return target;
  }
  target.terminal = ::isatty(STDOUT_FILENO) == 1;
  return target;
}

int WriteStdoutTarget(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;  // Retry
      return IoResultFromOsError(errno);
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// The terminal's code page and the process code page are the same codeset here.
std::string EncodeForStdout(TextView text, bool /*terminal*/) { return EncodeAnsi(text); }

}  // namespace rtl
