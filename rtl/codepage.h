// Text encodings of files and of the process's "ANSI" code page.
#pragma once

#include <cstdint>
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

// Text for other tools (the plain result): the process code page on POSIX, UTF-8 on
// Windows, whatever the console uses; never a byte-order mark. `substituted` receives the
// number of characters the encoding cannot hold (a lone surrogate among them), each
// written as the converter's substitution.
std::string EncodeToolText(TextView text, int32_t& substituted);
// The name of that encoding, for a warning about substituted characters.
Text ToolTextEncodingName();

// The number of surrogate code units that are not part of a pair.
int32_t CountLoneSurrogates(TextView text);

}  // namespace rtl
