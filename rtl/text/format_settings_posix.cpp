// Format settings from the C library's locale data (LC_NUMERIC, LC_TIME).
#include <langinfo.h>

#include <clocale>

#include "rtl/text/codepage.h"
#include "rtl/text/format_settings.h"
#include "rtl/text/locale_names.h"

namespace rtl {
namespace {

// Decoded into a Text at once, since a later nl_langinfo or setlocale call may overwrite the C
// library's string.
Text LocaleItem(nl_item item) {
  const char* value = nl_langinfo(item);
  return value ? DecodeAnsi(value) : Text();
}

}  // namespace

void InitFormatSettings() {
  TFormatSettings& settings = FormatSettings();
  const lconv* conv = std::localeconv();
  const Text point = conv && conv->decimal_point ? DecodeAnsi(conv->decimal_point) : Text();
  // The setting holds a single UTF-16 unit, so an empty or longer separator falls back to a
  // period.
  settings.DecimalSeparator = point.size() == 1 ? point[0] : u'.';

  LocaleNames names;
  for (int k = 0; k < 12; ++k) {
    // Relies on consecutive item numbers: k = 11 reads ABMON_12, December.
    names.ShortMonthNames[k] = LocaleItem(static_cast<nl_item>(ABMON_1 + k));
    names.LongMonthNames[k] = LocaleItem(static_cast<nl_item>(MON_1 + k));
  }
  for (int k = 0; k < 7; ++k) {  // DAY_1 and ABDAY_1 are Sunday
    names.ShortDayNames[k] = LocaleItem(static_cast<nl_item>(ABDAY_1 + k));
    names.LongDayNames[k] = LocaleItem(static_cast<nl_item>(DAY_1 + k));
  }
  FillDateNames(names, settings);
}

}  // namespace rtl
