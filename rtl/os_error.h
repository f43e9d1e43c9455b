// Translation of operating-system error numbers into the program's I/O result codes.
#pragma once

namespace rtl {

// ENOENT -> 2, ENOTDIR -> 3, EMFILE/ENFILE -> 4, EACCES/EPERM/EROFS -> 5,
// ENOSPC/EDQUOT -> 112, EPIPE -> 109, EBADF -> 105 (an unusable descriptor);
// any other number is passed on unchanged.
int IoResultFromOsError(int os_error);

}  // namespace rtl
