// The process-wide format settings, filled once at start-up from the user's locale.
#pragma once

#include <array>

#include "rtl/text/text.h"

namespace rtl {

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  // Element 0 is January; the day arrays start with Sunday at element 0.
  std::array<Text, 12> ShortMonthNames;
  std::array<Text, 12> LongMonthNames;
  std::array<Text, 7> ShortDayNames;
  std::array<Text, 7> LongDayNames;
};

// The one record of the process. Callers other than start-up only read it.
TFormatSettings& FormatSettings();

// Fills the record from the current locale (LC_NUMERIC, LC_TIME); start-up calls it once,
// after the locale has been set.
void InitFormatSettings();

}  // namespace rtl
