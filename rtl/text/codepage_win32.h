// Windows-only helpers of the code-page layer, shared by the *_win32.cpp files.
#pragma once

#include <string>

#include "rtl/text/text.h"

namespace rtl {

// WideCharToMultiByte into `code_page` with flags 0 and no default character: what the
// code page lacks is replaced as the system does by default.
std::string EncodeCodePage(unsigned int code_page, TextView text);

}  // namespace rtl
