// Small utilities shared by the program's modules.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

#include "rtl/text/format_settings.h"
#include "rtl/text/text.h"

namespace qv {

// A set of 8-bit character codes; a code unit of 256 or above never belongs to it.
class TCharSet {
 public:
  TCharSet() = default;
  TCharSet(std::initializer_list<unsigned char> codes) {
    for (unsigned char c : codes) bits_.set(c);
  }
  bool Contains(char16_t c) const { return c < 256 && bits_.test(c); }

 private:
  std::bitset<256> bits_;
};

// True when the code unit is an upper-case letter: its upper and lower mappings differ
// and the upper mapping is the unit itself (A and Ä yes; a, ä, digits and ß no).
bool IsUpperLetter(char16_t c);

// done * base / total in percent-like units: 0 when total or done is not positive;
// otherwise done / (total / base) in extended precision, rounded to double.
double ProgressPercent(int32_t base, int64_t total, int64_t done);

// Date-name adjustments, run once at start-up after the format settings are filled.
// Each short day name loses one trailing period; LongDayNames is never touched.
void AdjustDayNames(rtl::TFormatSettings& settings);
void AdjustDayNames();  // on rtl::FormatSettings()

// Every short month name whose upper case is "JAN" becomes "Jän", "MRZ" becomes "Mär";
// the first long month name whose upper case is "JANUAR" becomes "Jänner".
void AdjustMonthNames(rtl::TFormatSettings& settings);
void AdjustMonthNames();  // on rtl::FormatSettings()

}  // namespace qv
