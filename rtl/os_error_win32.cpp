#include "rtl/os_error.h"

namespace rtl {

// The I/O results are the system's own error codes (2 file not found, 5 access denied,
// 112 disk full, 109 broken pipe, ...), so they pass through unchanged.
int IoResultFromOsError(int os_error) { return os_error; }

}  // namespace rtl
