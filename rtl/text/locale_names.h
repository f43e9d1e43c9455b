// Day and month names as a locale gives them, and how they fill the format settings.
#pragma once

#include <array>

#include "rtl/text/format_settings.h"
#include "rtl/text/text.h"

namespace rtl {

// Names read from a locale; an empty text means the locale gives none. Element 0 is
// January, respectively Sunday.
struct LocaleNames {
  std::array<Text, 12> ShortMonthNames;
  std::array<Text, 12> LongMonthNames;
  std::array<Text, 7> ShortDayNames;
  std::array<Text, 7> LongDayNames;
};

// Copies the names into the settings; each empty name takes the built-in German name.
void FillDateNames(const LocaleNames& names, TFormatSettings& settings);

}  // namespace rtl
