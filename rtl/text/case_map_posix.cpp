// Per-code-unit case mapping through ICU's simple case mapping.
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "rtl/text/text.h"

namespace rtl {
namespace {

char16_t MapUnit(char16_t c, UChar32 (*map)(UChar32)) {
  if (U16_IS_SURROGATE(c)) return c;
  const UChar32 mapped = map(c);
  // A mapping that leaves the BMP would change the length: the unit stays.
  if (mapped > 0xFFFF || U_IS_SURROGATE(mapped)) return c;
  return static_cast<char16_t>(mapped);
}

}  // namespace

char16_t UpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return MapUnit(c, u_toupper);
}

char16_t LowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  return MapUnit(c, u_tolower);
}

}  // namespace rtl
