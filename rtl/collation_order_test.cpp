// Where the two platforms' collations order or equate words differently. Both ignore case
// and count accents; the Windows word sort also sets hyphens and apostrophes aside, so that
// "co-op" stays next to "coop", and it equates ß with ss. The root collation on Linux
// sorts both punctuation marks before the letters and keeps ß apart from ss.
#include <gtest/gtest.h>

#include "rtl/collation.h"

namespace rtl {
namespace {

#ifdef _WIN32
constexpr bool kWindowsWordSort = true;
#else
constexpr bool kWindowsWordSort = false;
#endif

int Sign(int r) { return (r > 0) - (r < 0); }

TEST(CollationOrder, PlatformsDifferOnHyphensApostrophesAndSharpS) {
  SetCollationLocale("");
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int linux_result;
    int windows_result;
  } cases[] = {
      // The same on both.
      {u"Rabe", u"R\u00E4be", -1, -1},
      {u"RABE", u"rabe", 0, 0},
      {u"Ol", u"\u00D6l", -1, -1},
      {u"a b", u"a_b", -1, -1},
      // Hyphens and apostrophes: punctuation first, or set aside behind the letters.
      {u"coop", u"co-op", 1, -1},
      {u"co-op", u"cob", -1, 1},
      {u"don't", u"dont", -1, 1},
      {u"don't", u"dona", -1, 1},
      {u"ab", u"a'b", 1, -1},
      {u"a-b", u"a'b", -1, 1},
      {u"-ab", u"ab-", -1, 1},
      {u"Re'ba", u"Reb", -1, 1},
      // Sharp s: kept apart, or equal to ss.
      {u"\u00DF", u"ss", 1, 0},
      {u"Stra\u00DFe", u"Strasse", 1, 0},
  };
  for (const Case& c : cases) {
    const int expected = kWindowsWordSort ? c.windows_result : c.linux_result;
    EXPECT_EQ(expected, CollationCompare(c.a, c.b)) << TextToUtf8(c.a) << " vs " << TextToUtf8(c.b);
    // The string list sorts by keys: their order must be the comparison's.
    EXPECT_EQ(expected, Sign(SortKey(c.a).compare(SortKey(c.b))))
        << "keys of " << TextToUtf8(c.a) << " vs " << TextToUtf8(c.b);
  }
}

}  // namespace
}  // namespace rtl
