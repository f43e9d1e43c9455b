/*
 * Checks the day and month name adjustments, mostly on a settings object built afresh for each
 * case. Short names are tested by filling whole lists with one text, because each slot is treated
 * alike. Long month names need distinct arrays, because there the position of the first match
 * decides the result. The last test works on the process-wide settings, which it has to save and
 * put back.
 */
#include "lib/qv_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qv {
namespace {

using rtl::Text;
using rtl::TextToUtf8;

// The brackets keep the borders between names visible, so an empty name shows as "[]" and a text
// moved to a neighbouring slot changes the result.
template <size_t N>
std::string Join(const std::array<Text, N>& names) {
  std::string out;
  for (const Text& name : names) {
    out += '[';
    out += TextToUtf8(name);
    out += ']';
  }
  return out;
}

// Only the very last code unit is looked at: "Mi. " ends in a blank and ".Di" in a letter, so both
// stay, while "Mo.." loses one period.
TEST(AdjustDayNames, DropsOneTrailingPeriodOfEveryShortName) {
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"So.", u"So"},   {u"Mo..", u"Mo."}, {u".", u""},         {u"", u""},
      {u"Sun", u"Sun"},  {u"So", u"So"},    {u".Di", u".Di"},    {u"Mi. ", u"Mi. "},
      {u"Do.\u00A0", u"Do.\u00A0"},         {u"Fr\uFF0E", u"Fr\uFF0E"},  // only U+002E counts
  };
  for (const Case& c : cases) {
    rtl::TFormatSettings settings;
    settings.ShortDayNames.fill(c.name);
    // The same text goes into lists that must stay as they are, so a change to the wrong list
    // shows up.
    settings.LongDayNames.fill(c.name);
    settings.ShortMonthNames.fill(c.name);
    AdjustDayNames(settings);
    for (const Text& name : settings.ShortDayNames) {
      EXPECT_EQ(c.expected, name) << TextToUtf8(c.name);
    }
    for (const Text& name : settings.LongDayNames) EXPECT_EQ(c.name, name) << TextToUtf8(c.name);
    for (const Text& name : settings.ShortMonthNames) {
      EXPECT_EQ(c.name, name) << TextToUtf8(c.name);
    }
  }
}

// The whole upper-cased name must match: "jAN" becomes "JAN" and is replaced, but "Jan." becomes
// "JAN." and stays.
TEST(AdjustMonthNames, ReplacesEveryShortJanuaryAndMarch) {
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"Jan", u"J\u00E4n"},         {u"jan", u"J\u00E4n"},         {u"JAN", u"J\u00E4n"},
      {u"jAN", u"J\u00E4n"},         {u"Mrz", u"M\u00E4r"},         {u"mrz", u"M\u00E4r"},
      {u"MRZ", u"M\u00E4r"},
      // Already adjusted: JÄN and MÄR match nothing, whatever the case.
      {u"J\u00E4n", u"J\u00E4n"},    {u"j\u00E4n", u"j\u00E4n"},    {u"M\u00E4r", u"M\u00E4r"},
      {u"Mar", u"Mar"},              {u"Feb", u"Feb"},              {u"", u""},
      {u"Jan.", u"Jan."},            {u" Jan", u" Jan"},            {u"Januar", u"Januar"},
      {u"Ja", u"Ja"},
  };
  for (const Case& c : cases) {
    rtl::TFormatSettings settings;
    settings.ShortMonthNames.fill(c.name);
    settings.ShortDayNames.fill(c.name);
    AdjustMonthNames(settings);
    for (const Text& name : settings.ShortMonthNames) {
      EXPECT_EQ(c.expected, name) << TextToUtf8(c.name);
    }
    for (const Text& name : settings.ShortDayNames) EXPECT_EQ(c.name, name) << TextToUtf8(c.name);
  }
}

// The search stops at its first match: in `late` index 4 changes and index 11 keeps "Januar".
TEST(AdjustMonthNames, ReplacesOnlyTheFirstLongJanuary) {
  using Names = std::array<Text, 12>;
  const Names german = {u"Januar", u"Februar", u"M\u00E4rz",  u"April",   u"Mai",      u"Juni",
                        u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
  Names german_adjusted = german;
  german_adjusted[0] = u"J\u00E4nner";
  const Names english = {u"January", u"February", u"March",     u"April",
                         u"May",     u"June",     u"July",      u"August",
                         u"September", u"October", u"November", u"December"};
  Names austrian = german;
  austrian[0] = u"J\u00E4nner";
  Names two = german;
  two[0] = u"JANUAR";
  two[1] = u"januar";
  Names two_adjusted = two;
  two_adjusted[0] = u"J\u00E4nner";
  Names late = english;
  late[4] = u"januar";
  late[11] = u"Januar";
  Names late_adjusted = late;
  late_adjusted[4] = u"J\u00E4nner";
  // One character too many or too few prevents a match, as the comparison is for equality, not for
  // a prefix.
  Names near = german;
  near[0] = u"Januar.";
  near[1] = u"Janua";

  struct Case {
    const char* label;
    Names names;
    Names expected;
  } cases[] = {
      {"german", german, german_adjusted}, {"english", english, english},
      {"already adjusted", austrian, austrian}, {"two matches", two, two_adjusted},
      {"match late in the year", late, late_adjusted}, {"near misses", near, near},
  };
  for (const Case& c : cases) {
    rtl::TFormatSettings settings;
    settings.LongMonthNames = c.names;
    AdjustMonthNames(settings);
    EXPECT_EQ(Join(c.expected), Join(settings.LongMonthNames)) << c.label;
  }
}

TEST(AdjustDateNames, NoArgumentFormsChangeTheProcessSettings) {
  rtl::TFormatSettings& process = rtl::FormatSettings();
  // `process` is a reference to the shared settings, so the former names must be copied before the
  // fills overwrite them.
  const rtl::TFormatSettings saved = process;
  process.ShortDayNames.fill(u"So.");
  process.LongDayNames.fill(u"Sonntag.");
  process.ShortMonthNames.fill(u"mrz");
  process.LongMonthNames.fill(u"Januar");
  AdjustDayNames();
  AdjustMonthNames();
  // The results are copied out before the restore; read through `process` afterwards, they would
  // be the saved names again.
  const rtl::TFormatSettings adjusted = process;
  process = saved;

  // Indexes 6 and 11 show that the short-name loops go on past the first slot; long month 1 keeps
  // "Januar" because only slot 0 is replaced.
  EXPECT_EQ(u"So", adjusted.ShortDayNames[6]);
  EXPECT_EQ(u"Sonntag.", adjusted.LongDayNames[0]);
  EXPECT_EQ(u"M\u00E4r", adjusted.ShortMonthNames[11]);
  EXPECT_EQ(u"J\u00E4nner", adjusted.LongMonthNames[0]);
  EXPECT_EQ(u"Januar", adjusted.LongMonthNames[1]);
}

}  // namespace
}  // namespace qv
