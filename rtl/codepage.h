// Text encodings of files and of the process's "ANSI" code page.
#pragma once

#include <string>
#include <string_view>

#include "rtl/text.h"

namespace rtl {

// The remembered encoding of a string list. None: nothing loaded yet (saved as Ansi).
enum class TextEncoding { None, Ansi, Utf8, Utf16LE, Utf16BE };

// Takes the process code page from the locale's codeset; start-up calls it once after
// setting the locale. Until then the code page is UTF-8.
void InitAnsiCodePage();

// Sets the code page by codeset name (tests, and InitAnsiCodePage).
void SetAnsiCodePage(const std::string& codeset);

// True when the code page is UTF-8 (also for the plain ASCII codeset of the C locale).
bool AnsiIsUtf8();

// Decoding in the code page never fails: ill-formed input becomes the converter's
// substitution (U+FFFD for UTF-8). Encoding replaces what the code page lacks with the
// converter's substitution character.
Text DecodeAnsi(std::string_view bytes);
std::string EncodeAnsi(TextView text);

// UTF-16 in either byte order; an odd trailing byte is ignored.
Text DecodeUtf16(std::string_view bytes, bool big_endian);
std::string EncodeUtf16(TextView text, bool big_endian);

}  // namespace rtl
