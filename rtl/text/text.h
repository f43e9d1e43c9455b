// UTF-16 texts and the locale-independent helpers that work on them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// A text is a sequence of UTF-16 code units; lengths and positions count units.
using Text = std::u16string;
using TextView = std::u16string_view;

// Text whose characters all lie below U+0100, one byte per character (the character's
// Latin-1 code, not UTF-8): a list keeps its storage so while it allows, in half the
// memory. char8_t serves as the unsigned byte.
using Latin1View = std::u8string_view;

// The halves of a surrogate pair: a high one (U+D800..U+DBFF) followed by a low one
// (U+DC00..U+DFFF) is one character beyond U+FFFF; either alone is a lone surrogate.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Removes every leading and trailing code unit <= U+0020; U+00A0 and the like stay.
Text Trim(TextView s);

// A code unit as the ordinal comparison sees it: ASCII a-z folded to A-Z, nothing else.
constexpr char16_t OrdinalFold(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

// Code-unit comparison with only ASCII a-z folded to A-Z. Callers use the sign only;
// a proper prefix is smaller. Independent of the locale.
int OrdinalCompare(TextView a, TextView b);

// Simple one-to-one case mapping per code unit (length never changes). Surrogate halves
// and units whose mapping would leave the BMP stay as they are.
char16_t UpperChar(char16_t c);
char16_t LowerChar(char16_t c);
Text UpperCase(TextView s);
Text LowerCase(TextView s);

// Decimal digits of a signed integer, with a leading '-' when negative.
Text IntToText(int64_t value);

// Conversions between UTF-8 and UTF-16 for program-internal texts (literals, diagnostics).
// Ill-formed input becomes U+FFFD; a lone surrogate is written as U+FFFD.
Text Utf8ToText(std::string_view utf8);
std::string TextToUtf8(TextView text);

}  // namespace rtl
