#include <cerrno>
#include <cstring>

#include "rtl/codepage.h"
#include "rtl/os_error.h"

namespace rtl {

int IoResultFromOsError(int os_error) {
  switch (os_error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return 112;
    case EPIPE:
      return 109;
    case EBADF:
      return 105;
    default:
      return os_error;
  }
}

Text SystemErrorText(int os_error) {
  // strerror follows LC_MESSAGES and gives its text in the locale's codeset.
  return DecodeAnsi(std::strerror(os_error));
}

}  // namespace rtl
