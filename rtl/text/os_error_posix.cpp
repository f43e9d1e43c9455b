/*
 * Sorts errno values into the program's I/O result codes and fetches the C library's words for
 * them. The two functions are independent, so a caller that wants both passes the same number to
 * each.
 */
#include <cerrno>
#include <cstring>

#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"

namespace rtl {

IoFailure IoFailureOf(int os_error) {
  switch (os_error) {
    case ENOENT:
      // A bare code converts to an IoFailure whose os_error is 0; the number is kept only in the
      // default case.
      return IoResult::kFileNotFound;
    case ENOTDIR:
      return IoResult::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return IoResult::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return IoResult::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoResult::kDiskFull;
    case EPIPE:
      return IoResult::kBrokenPipe;
    case EBADF:
      return IoResult::kNotOpenForOutput;
    default:
      return IoFailure(IoResult::kSystemError, os_error);
  }
}

Text SystemErrorText(int os_error) {
  // strerror follows LC_MESSAGES and gives its text in the locale's codeset.
  return DecodeAnsi(std::strerror(os_error));
}

}  // namespace rtl
