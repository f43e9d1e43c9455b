/*
 * Fills the date names of the settings, choosing between the locale's name and a German one from
 * the tables here. The choice is made for each element by itself, so a locale with gaps gives a
 * mixed set. The decimal separator is left alone.
 */
#include "rtl/text/locale_names.h"

namespace rtl {
namespace {

const std::array<const char16_t*, 12> kShortMonths = {
    u"Jan", u"Feb", u"Mär", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
const std::array<const char16_t*, 12> kLongMonths = {
    u"Januar", u"Februar", u"März",      u"April",   u"Mai",      u"Juni",
    u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
const std::array<const char16_t*, 7> kShortDays = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
const std::array<const char16_t*, 7> kLongDays = {
    u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"};

// N is shared by all three arrays, so pairing month names with a day table does not compile.
template <size_t N>
void Fill(const std::array<Text, N>& from, const std::array<const char16_t*, N>& builtin,
          std::array<Text, N>& to) {
  for (size_t k = 0; k < N; ++k) to[k] = from[k].empty() ? Text(builtin[k]) : from[k];
}

}  // namespace

void FillDateNames(const LocaleNames& names, TFormatSettings& settings) {
  Fill(names.ShortMonthNames, kShortMonths, settings.ShortMonthNames);
  Fill(names.LongMonthNames, kLongMonths, settings.LongMonthNames);
  Fill(names.ShortDayNames, kShortDays, settings.ShortDayNames);
  Fill(names.LongDayNames, kLongDays, settings.LongDayNames);
}

}  // namespace rtl
