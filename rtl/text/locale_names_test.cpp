/*
 * Tests the filling of date names on local settings records, and the reading of the current locale
 * on the process-wide one. The last test changes two global states, the C locale and the record
 * behind FormatSettings(), and puts both back before it checks anything. Its expectations look at
 * a copy of what was filled, so a failed one leaves nothing changed for later tests.
 */
#include "rtl/text/locale_names.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace rtl {
namespace {

TEST(FillDateNames, EmptyLocaleNamesTakeTheBuiltInGermanNames) {
  TFormatSettings settings;
  FillDateNames(LocaleNames(), settings);
  // The escape for the umlaut keeps the expected name independent of the source encoding, while
  // the built-in tables spell it literally.
  const std::array<Text, 12> short_months = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                                             u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};
  const std::array<Text, 12> long_months = {u"Januar",    u"Februar", u"M\u00E4rz", u"April",
                                            u"Mai",       u"Juni",    u"Juli",      u"August",
                                            u"September", u"Oktober", u"November",  u"Dezember"};
  const std::array<Text, 7> short_days = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  const std::array<Text, 7> long_days = {u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                                         u"Donnerstag", u"Freitag", u"Samstag"};
  EXPECT_EQ(short_months, settings.ShortMonthNames);
  EXPECT_EQ(long_months, settings.LongMonthNames);
  EXPECT_EQ(short_days, settings.ShortDayNames);
  EXPECT_EQ(long_days, settings.LongDayNames);
}

TEST(FillDateNames, GivenNamesStayAndOnlyEmptyOnesAreFilled) {
  LocaleNames names;
  names.ShortMonthNames.fill(u"x");
  // An empty name amid given ones: only March may turn German.
  names.ShortMonthNames[2] = u"";
  names.LongMonthNames[0] = u"January";
  names.ShortDayNames.fill(u"d.");
  names.ShortDayNames[0] = u"";
  // The other six long day names stay empty, so Sunday must come out German below.
  names.LongDayNames[6] = u"Saturday";
  TFormatSettings settings;
  FillDateNames(names, settings);
  EXPECT_EQ(u"x", settings.ShortMonthNames[0]);
  EXPECT_EQ(u"M\u00E4r", settings.ShortMonthNames[2]);
  EXPECT_EQ(u"January", settings.LongMonthNames[0]);
  EXPECT_EQ(u"Februar", settings.LongMonthNames[1]);
  EXPECT_EQ(u"So", settings.ShortDayNames[0]);
  EXPECT_EQ(u"d.", settings.ShortDayNames[1]);  // filling removes no period
  EXPECT_EQ(u"Sonntag", settings.LongDayNames[0]);
  EXPECT_EQ(u"Saturday", settings.LongDayNames[6]);
}

// The C locale exists everywhere and gives English names; Sunday comes first.
TEST(InitFormatSettings, CLocaleGivesEnglishNames) {
  // Copied into a string because the next setlocale call may overwrite the returned one.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  TFormatSettings& process = FormatSettings();
  // A copy of the whole record, since InitFormatSettings writes every field of it.
  const TFormatSettings saved = process;
  InitFormatSettings();
  const TFormatSettings filled = process;
  process = saved;
  std::setlocale(LC_ALL, previous.c_str());

  EXPECT_EQ(u'.', filled.DecimalSeparator);
  EXPECT_EQ(u"Sun", filled.ShortDayNames[0]);
  EXPECT_EQ(u"Sat", filled.ShortDayNames[6]);
  EXPECT_EQ(u"Sunday", filled.LongDayNames[0]);
  EXPECT_EQ(u"Monday", filled.LongDayNames[1]);
  EXPECT_EQ(u"Jan", filled.ShortMonthNames[0]);
  EXPECT_EQ(u"Dec", filled.ShortMonthNames[11]);
  EXPECT_EQ(u"January", filled.LongMonthNames[0]);
  EXPECT_EQ(u"December", filled.LongMonthNames[11]);
}

}  // namespace
}  // namespace rtl
