// Translation of operating-system error numbers into the program's I/O result codes.
#pragma once

#include "rtl/text/exceptions.h"
#include "rtl/text/text.h"

namespace rtl {

// The failure an error number means. POSIX: ENOENT -> 2, ENOTDIR -> 3, EMFILE/ENFILE
// -> 4, EACCES/EPERM/EROFS -> 5, ENOSPC/EDQUOT/EFBIG -> 112 (a full disk or a file-size
// limit), EPIPE -> 109, EBADF -> 105 (an unusable descriptor); any other errno (EIO
// among them) is kSystemError with its number. Windows: the system error code is the
// result itself.
IoFailure IoFailureOf(int os_error);

// The operating system's reason text for the error number (errno; on Windows the system
// error code), in the locale's language as the system gives it, without a line end.
Text SystemErrorText(int os_error);

}  // namespace rtl
