// What the load and the save write when the file work fails or leads to a device.
#pragma once

#include <exception>

#include "rtl/text/text.h"

namespace lautdreher {

// Beep, "Fehler!" closing the step's console line, and the step's message with the name.
void ReportFailure(const char16_t* pattern, const rtl::Text& file_name);

// Why the file work failed, on standard error after the console's own message: the
// system's reason where there is one.
void ReportReason(const char16_t* file_kind, const rtl::Text& file_name, const rtl::Text& reason);

// The reason an error gives: the system's words where it has them, else its message.
rtl::Text ReasonOf(const std::exception& error);

// Windows maps reserved names (NUL, CON, COM1, ...) to devices, on some of its versions
// also with an extension (nul.txt). Gives the device when the name reads as a file name
// but leads to one, so that the warnings can say that no file was read or written; else
// the empty text. POSIX has no such names.
rtl::Text DeviceBehindFileName(const rtl::Text& name);

}  // namespace lautdreher
