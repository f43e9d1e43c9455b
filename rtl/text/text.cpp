/*
 * Trims, compares and case-maps UTF-16 texts unit by unit without changing the argument, and hands
 * UTF-8 conversion on to the codec.
 */
#include "rtl/text/text.h"

#include "rtl/text/utf8.h"

namespace rtl {

Text Trim(TextView s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && s[begin] <= u' ') ++begin;
  while (end > begin && s[end - 1] <= u' ') --end;
  // In an all-blank text the first loop leaves begin == end, so the result is empty.
  return Text(s.substr(begin, end - begin));
}

int OrdinalCompare(TextView a, TextView b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    // Folding upwards puts 'z' (as U+005A) before '_' (U+005F).
    const char16_t x = OrdinalFold(a[k]);
    const char16_t y = OrdinalFold(b[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Text UpperCase(TextView s) {
  Text out(s);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

Text LowerCase(TextView s) {
  Text out(s);
  for (char16_t& c : out) c = LowerChar(c);
  return out;
}

Text IntToText(int64_t value) {
  const std::string digits = std::to_string(value);
  // Digits and '-' are ASCII, so widening each char suffices.
  return Text(digits.begin(), digits.end());
}

Text Utf8ToText(std::string_view utf8) { return DecodeUtf8Lenient(utf8); }

std::string TextToUtf8(TextView text) { return EncodeUtf8(text); }

}  // namespace rtl
