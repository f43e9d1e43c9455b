// Format settings from the user's default locale (GetLocaleInfoW).
#include <windows.h>

#include "rtl/text/format_settings.h"
#include "rtl/text/locale_names.h"

namespace rtl {
namespace {

// An item the locale does not give comes back empty; the caller puts a built-in name in.
Text LocaleItem(LCTYPE item) {
  wchar_t buffer[256];
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 256);
  if (n <= 1) return Text();
  return Text(buffer, buffer + n - 1);
}

}  // namespace

void InitFormatSettings() {
  TFormatSettings& settings = FormatSettings();
  const Text point = LocaleItem(LOCALE_SDECIMAL);
  settings.DecimalSeparator = point.size() == 1 ? point[0] : u'.';

  LocaleNames names;
  for (int k = 0; k < 12; ++k) {
    names.ShortMonthNames[k] = LocaleItem(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + k));
    names.LongMonthNames[k] = LocaleItem(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + k));
  }
  // The locale counts its days from Monday: element 0 (Sunday) is its seventh day.
  for (int k = 0; k < 7; ++k) {
    const int d = (k + 6) % 7;
    names.ShortDayNames[k] = LocaleItem(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + d));
    names.LongDayNames[k] = LocaleItem(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + d));
  }
  FillDateNames(names, settings);
}

}  // namespace rtl
