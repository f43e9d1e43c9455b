// Writing by handle on the Windows API, shared by the files, the standard output writer,
// the diagnostics and the result stream.
#pragma once

#include <windows.h>

#include <string_view>

namespace rtl {

// Writes every byte to the handle, in pieces of at most 1 GiB; false with the system's
// last error on failure (ERROR_WRITE_FAULT when a write made no progress).
bool WriteAll(HANDLE handle, std::string_view bytes);

}  // namespace rtl
