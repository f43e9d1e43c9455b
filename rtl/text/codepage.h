// Text encodings of files and of the process's "ANSI" code page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/memory/bulk_vector.h"
#include "rtl/text/text.h"

namespace rtl {

// The remembered encoding of a string list. None: nothing loaded yet (saved as Ansi).
enum class TextEncoding { None, Ansi, Utf8, Utf16LE, Utf16BE };

// Takes the process code page from the locale's codeset; start-up calls it once after
// setting the locale. Until then the code page is UTF-8.
void InitAnsiCodePage();

// Sets the code page by codeset name (tests, and InitAnsiCodePage).
void SetAnsiCodePage(const std::string& codeset);

// The codeset name the code page was taken from ("UTF-8", "ISO-8859-1", ...).
std::string AnsiCodeset();

// True when the code page is UTF-8 (also for the plain ASCII codeset of the C locale).
bool AnsiIsUtf8();

// Decoding in the code page never fails: ill-formed input becomes the converter's
// substitution (U+FFFD for UTF-8). Encoding replaces what the code page lacks with "?"
// (a lone surrogate in UTF-8 with U+FFFD).
Text DecodeAnsi(std::string_view bytes);
std::string EncodeAnsi(TextView text);

// Decodes like DecodeAnsi and notes where the code page could not decode: the byte
// offsets of the ill-formed or unmapped sequences (at most `limit` of them are kept).
Text DecodeAnsiNoting(std::string_view bytes, std::vector<size_t>& bad_offsets, size_t limit);

// The bytes a piece of the piecewise decoding below takes (at least).
constexpr size_t kCodePagePieceBytes = size_t{1} << 20;

// The same into a buffer, for the large texts of lists: a single-byte code page is decoded
// in pieces of `piece_size` bytes on all threads (one piece for the others, whose
// sequences a cut could break; UTF-8 as DecodeUtf8LenientToBuffer decodes it, without
// noting). `between_pieces`, when given, is called on the calling thread between pieces
// of the work; what it raises ends the decoding and passes through.
UnitBuffer DecodeAnsiNotingToBuffer(std::string_view bytes, std::vector<size_t>& bad_offsets,
                                    size_t limit,
                                    const std::function<void()>& between_pieces = nullptr,
                                    size_t piece_size = kCodePagePieceBytes);

// Arguments and file names: like DecodeAnsi and EncodeAnsi, but lossless for bytes the
// code page cannot decode (names on old archives, written under another locale): each
// such byte becomes the lone surrogate U+DC00 + byte and encodes back to that byte. So a
// name given on the command line reaches the file system unchanged. A name holding a
// character the code page cannot encode is never substituted (that would name another
// file): EncodeFileName raises EEncodingError.
Text DecodeFileName(std::string_view bytes);
std::string EncodeFileName(TextView text);

// UTF-16 in either byte order; an odd trailing byte is ignored.
Text DecodeUtf16(std::string_view bytes, bool big_endian);
// The same into a buffer, in pieces of `piece_size` bytes on all threads; `between_pieces`
// as for DecodeAnsiNotingToBuffer.
UnitBuffer DecodeUtf16ToBuffer(std::string_view bytes, bool big_endian,
                               const std::function<void()>& between_pieces = nullptr,
                               size_t piece_size = kCodePagePieceBytes);
std::string EncodeUtf16(TextView text, bool big_endian);

// Text for other tools (the plain result): in the process code page on POSIX (the
// locale's codeset), in UTF-8 on Windows, where tools read UTF-8; never a byte-order mark.
// `substituted` receives the number of characters the encoding cannot hold (a lone surrogate among
// them), each written as the converter's substitution.
std::string EncodeToolText(TextView text, int32_t& substituted);
// The name of that encoding, for a warning about substituted characters.
Text ToolTextEncodingName();
// That encoding as a text encoding: the code page on POSIX, UTF-8 on Windows.
TextEncoding ToolTextEncoding();

// The number of surrogate code units that are not part of a pair.
int32_t CountLoneSurrogates(TextView text);

}  // namespace rtl
