// The system's error codes as errors of the program, with the system's words for them.
#pragma once

#include <windows.h>

#include "rtl/text/exceptions.h"

namespace rtl {

// EInOutError with the code and, as its reason, the system's text for it in the user's
// language.
EInOutError SystemIoError(DWORD code);

// SystemIoError for GetLastError().
EInOutError LastIoError();

}  // namespace rtl
