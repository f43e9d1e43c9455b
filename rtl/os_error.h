// Translation of operating-system error numbers into the program's I/O result codes.
#pragma once

#include "rtl/text.h"

namespace rtl {

// ENOENT -> 2, ENOTDIR -> 3, EMFILE/ENFILE -> 4, EACCES/EPERM/EROFS -> 5,
// ENOSPC/EDQUOT -> 112, EPIPE -> 109, EBADF -> 105 (an unusable descriptor);
// any other number is passed on unchanged.
int IoResultFromOsError(int os_error);

// The operating system's reason text for the error number (errno; on Windows the system
// error code), in the locale's language as the system gives it, without a line end.
Text SystemErrorText(int os_error);

}  // namespace rtl
