/*
 * Translates errno values into I/O result codes and reason text. Both functions work on the number
 * passed in and don't read errno themselves, so a caller has to save it before another call
 * overwrites it.
 */
#include <cerrno>
#include <cstring>

#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/os_error.h"

namespace rtl {

int IoResultFromOsError(int os_error) {
  switch (os_error) {
    case ENOENT:
      return kIoFileNotFound;
    case ENOTDIR:
      return kIoPathNotFound;
    case EMFILE:
    case ENFILE:
      return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return kIoAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kIoDiskFull;
    case EPIPE:
      return kIoBrokenPipe;
    case EBADF:
      return kIoNotOpenForOutput;
    default:
      return os_error;
  }
}

Text SystemErrorText(int os_error) {
  // strerror follows LC_MESSAGES and gives its text in the locale's codeset.
  return DecodeAnsi(std::strerror(os_error));
}

}  // namespace rtl
