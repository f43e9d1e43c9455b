/*
 * Pins down the edge cases of trimming, ordinal comparison and case mapping, chiefly where
 * non-ASCII units must be left alone or sort by bare value.
 */
#include "rtl/text/text.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(Trim, RemovesControlAndBlankOnlyAtTheEnds) {
  // The literal is split because \x01 would otherwise take the following 'a' as a hex digit.
  EXPECT_EQ(u"a b", Trim(u"\t \x01"
                         u"a b\r\n "));
  EXPECT_EQ(u"\u00A0x\u00A0", Trim(u" \u00A0x\u00A0 "));  // NBSP is not trimmed
  EXPECT_EQ(u"", Trim(u" \t "));
}

TEST(OrdinalCompare, FoldsOnlyAsciiLetters) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } cases[] = {
      {u"rabe", u"RABE", 0},
      {u"", u"", 0},
      {u"Rab", u"Rabe", -1},
      {u"Z", u"_", -1},
      {u"z", u"_", -1},
      {u"Zebra", u"\u00C4rger", -1},
      {u"\u00E4", u"\u00C4", 1},
      {u"Kater", u"K\u00E4the", -1},
      {u"K\u00E4the", u"Ketar", 1},
  };
  for (const Case& c : cases) {
    const int r = OrdinalCompare(c.a, c.b);
    // Only the sign is promised, so the result is reduced to -1, 0 or 1.
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << TextToUtf8(c.a) << " vs " << TextToUtf8(c.b);
  }
}

TEST(CaseMapping, MapsEachCodeUnitAndKeepsLength) {
  EXPECT_EQ(u"\u00C4RGER STRA\u00DFE", UpperCase(u"\u00E4rger Stra\u00DFe"));  // ß stays
  EXPECT_EQ(u"\u00F6l", LowerCase(u"\u00D6L"));
  const Text surrogates = u"\U0001D400x";  // a surrogate pair stays as it is
  EXPECT_EQ(u"\U0001D400X", UpperCase(surrogates));
  // A Turkish locale would lower 'I' to U+0131; this mapping must not.
  EXPECT_EQ(u'\u0130', UpperChar(u'\u0130'));
  EXPECT_EQ(u'i', LowerChar(u'I'));
}

}  // namespace
}  // namespace rtl
