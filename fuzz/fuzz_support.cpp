/*
 * Renders code units and bytes as spaced hex for failure reports, and sets the code page,
 * collation and decimal separator once, before libFuzzer passes in the first input.
 */
#include "fuzz/fuzz_support.h"

#include "rtl/text/codepage.h"
#include "rtl/text/collation.h"
#include "rtl/text/format_settings.h"

namespace fuzz {

std::string Hex(rtl::TextView text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char unit[4];
  for (char c : bytes) {
    // Going through uint8_t keeps a signed char from being sign-extended: byte EF prints as "EF ",
    // not as FFFFFFEF cut to the buffer.
    std::snprintf(unit, sizeof unit, "%02X ", static_cast<unsigned>(static_cast<uint8_t>(c)));
    out += unit;
  }
  return out;
}

void StartUp() {
  rtl::SetAnsiCodePage("UTF-8");
  // The collation data ships with ICU, so no system locale is needed for it.
  rtl::SetCollationLocale("de_DE");
  rtl::FormatSettings().DecimalSeparator = u',';
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartUp();
  return 0;
}
