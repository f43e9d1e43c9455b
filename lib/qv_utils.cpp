#include "lib/qv_utils.h"

namespace qv {

bool IsUpperLetter(char16_t c) {
  const char16_t upper = rtl::UpperChar(c);
  return upper != rtl::LowerChar(c) && upper == c;
}

double ProgressPercent(int32_t base, int64_t total, int64_t done) {
  if (total <= 0 || done <= 0) return 0.0;
  // Extended precision decides the last binary digit, and so the printed figure at ties.
  const long double q = static_cast<long double>(total) / static_cast<long double>(base);
  if (q == 0.0L) return 0.0;
  return static_cast<double>(static_cast<long double>(done) / q);
}

void AdjustDayNames(rtl::TFormatSettings& settings) {
  // Only one period goes: "Mo.." keeps one of them.
  for (rtl::Text& name : settings.ShortDayNames) {
    if (!name.empty() && name.back() == u'.') name.pop_back();
  }
}

void AdjustDayNames() { AdjustDayNames(rtl::FormatSettings()); }

void AdjustMonthNames(rtl::TFormatSettings& settings) {
  for (rtl::Text& name : settings.ShortMonthNames) {
    const rtl::Text upper = rtl::UpperCase(name);
    if (upper == u"JAN") {
      name = u"J\u00E4n";
    } else if (upper == u"MRZ") {
      name = u"M\u00E4r";
    }
  }
  // Only the first match changes, deliberately; a second "Januar" keeps its form.
  for (rtl::Text& name : settings.LongMonthNames) {
    if (rtl::UpperCase(name) == u"JANUAR") {
      name = u"J\u00E4nner";
      break;
    }
  }
}

void AdjustMonthNames() { AdjustMonthNames(rtl::FormatSettings()); }

}  // namespace qv
