#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "rtl/files/file_io_posix.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"
#include "rtl/threads/signals_posix.h"

namespace rtl {

StdoutTarget OpenStdoutTarget() {
  StdoutTarget target;
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    target.io_result = IoResult::kNotOpenForOutput;
    return target;
  }
  target.terminal = ::isatty(STDOUT_FILENO) == 1;
  return target;
}

IoFailure WriteStdoutTarget(const char* data, size_t size) {
  const int error = WriteDescriptor(STDOUT_FILENO, std::string_view(data, size));
  return error == 0 ? IoFailure() : IoFailureOf(error);
}

bool MeansReaderGone(const IoFailure& failure) { return failure.code == IoResult::kBrokenPipe; }

int EndForGoneReader() {
  signals::EndByBrokenPipe();
  // The caller ignores SIGPIPE: it reads the status and this line instead.
  ReportGoneReader();
  return 1;
}

// The terminal's code page and the process code page are the same codeset here.
std::string EncodeForStdout(TextView text, bool /*terminal*/) { return EncodeAnsi(text); }

}  // namespace rtl
