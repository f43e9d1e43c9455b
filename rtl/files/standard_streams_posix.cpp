#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/files/file_io.h"
#include "rtl/files/file_io_posix.h"
#include "rtl/files/standard_streams.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"

namespace rtl {
namespace {

// Standard output until the console is diverted, then the copy kept of it; -1 when
// standard output was closed at that moment.
int g_result_fd = STDOUT_FILENO;

bool NamesDescriptor(TextView name, int fd) {
  struct stat file;
  struct stat stream;
  std::string native;
  try {
    native = NativeFileName(name);
  } catch (const EEncodingError&) {
    return false;  // a name the code page cannot encode leads nowhere
  }
  return fd >= 0 && ::fstat(fd, &stream) == 0 && ::stat(native.c_str(), &file) == 0 &&
         file.st_dev == stream.st_dev && file.st_ino == stream.st_ino;
}

}  // namespace

bool NamesStandardInput(TextView name) { return NamesDescriptor(name, STDIN_FILENO); }

bool NamesStandardOutput(TextView name) { return NamesDescriptor(name, g_result_fd); }

bool ResultStreamIsTerminal() { return g_result_fd >= 0 && ::isatty(g_result_fd) == 1; }

bool ResultStreamSharesStandardError() {
  struct stat result;
  struct stat err;
  // One file or one pipe, whichever descriptor or open reached it.
  return g_result_fd >= 0 && ::fstat(g_result_fd, &result) == 0 &&
         ::fstat(STDERR_FILENO, &err) == 0 && result.st_dev == err.st_dev &&
         result.st_ino == err.st_ino;
}

void DivertConsoleToStandardError() {
  // Above 2, so that the copy never becomes one of the standard descriptors itself.
  g_result_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) return;
  // Standard error is closed: the console goes nowhere rather than into the result.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    ::close(STDOUT_FILENO);
    return;
  }
  if (null != STDOUT_FILENO) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

std::string ReadStandardInput() {
  std::string bytes;
  ReadDescriptorToEnd(STDIN_FILENO, bytes);
  return bytes;
}

// A terminal takes the bytes in the locale's encoding, which they are in.
void WriteResultStream(std::string_view bytes, TextEncoding /*encoding*/) {
  if (g_result_fd < 0) throw EInOutError(IoResult::kNotOpenForOutput);
  const int error = WriteDescriptor(g_result_fd, bytes);
  if (error == EPIPE) ReaderOfStandardOutputGone();
  if (error != 0) throw EInOutError(IoFailureOf(error), SystemErrorText(error));
}

bool WriteResultToConsoleDevice(TextView /*file_name*/, std::string_view /*bytes*/,
                                TextEncoding /*encoding*/) {
  return false;
}

}  // namespace rtl
