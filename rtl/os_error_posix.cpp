#include <cerrno>
#include <cstring>

#include "rtl/codepage.h"
#include "rtl/os_error.h"

namespace rtl {

int IoResultFromOsError(int os_error) {
  switch (os_error) {
    case ENOENT:
      return io_result::kFileNotFound;
    case ENOTDIR:
      return io_result::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return io_result::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return io_result::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return io_result::kDiskFull;
    case EPIPE:
      return io_result::kBrokenPipe;
    case EBADF:
      return io_result::kFileNotOpen;
    default:
      return os_error;
  }
}

Text SystemErrorText(int os_error) {
  // strerror follows LC_MESSAGES and gives its text in the locale's codeset.
  return DecodeAnsi(std::strerror(os_error));
}

}  // namespace rtl
