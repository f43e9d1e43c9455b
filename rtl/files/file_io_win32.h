// Writing by handle on the Windows API, shared by the files, the standard output writer,
// the diagnostics and the result stream.
#pragma once

#include <windows.h>

#include <string_view>

#include "rtl/text/text.h"

namespace rtl {

// Writes every byte to the handle, in pieces of at most 1 GiB; false with the system's
// last error on failure (ERROR_WRITE_FAULT when a write made no progress).
bool WriteAll(HANDLE handle, std::string_view bytes);

// Writes the text to a console window through WriteConsoleW, which shows it whatever the
// console's code page, in pieces that keep surrogate pairs together; false with the
// system's last error on failure.
bool WriteConsoleText(HANDLE console, TextView text);

}  // namespace rtl
