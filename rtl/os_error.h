// Translation of operating-system error numbers into the program's I/O result codes.
#pragma once

#include "rtl/text.h"

namespace rtl {

// The I/O result codes the program reports (EInOutError::Code): the system error codes of
// the platform the design is written against, so that every platform reports the same.
namespace io_result {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kNotEnoughMemory = 8;  // also: a file too large for the word list
constexpr int kReadBeyondEnd = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 105;  // an unusable or closed descriptor
constexpr int kInvalidInput = 106;
constexpr int kBrokenPipe = 109;
constexpr int kDiskFull = 112;
}  // namespace io_result

// ENOENT -> 2, ENOTDIR -> 3, EMFILE/ENFILE -> 4, EACCES/EPERM/EROFS -> 5,
// ENOSPC/EDQUOT -> 112, EPIPE -> 109, EBADF -> 105 (an unusable descriptor);
// any other number is passed on unchanged.
int IoResultFromOsError(int os_error);

// The operating system's reason text for the error number (errno; on Windows the system
// error code), in the locale's language as the system gives it, without a line end.
Text SystemErrorText(int os_error);

}  // namespace rtl
