// Whole-file reading and writing by name.
#pragma once

#include <string>
#include <string_view>

#include "rtl/text.h"

namespace rtl {

// Reads every byte of the file. Raises EFOpenError when it cannot be opened and
// EInOutError when reading fails or the file reaches 2 GiB (the word list's limit).
std::string ReadWholeFile(TextView file_name);

// Creates or truncates the file and writes `bytes` whole, then closes it (checked).
// Raises EFCreateError when it cannot be created, EInOutError when writing fails.
void WriteWholeFile(TextView file_name, std::string_view bytes);

// The file name as the operating system takes it (the process code page).
std::string NativeFileName(TextView file_name);

}  // namespace rtl
