/*
 * Checks how a locale name selects a collation and how that collation orders words, both by direct
 * comparison and by sort keys. The selection is shared state, so each comparing test sets its own
 * first.
 */
#include "rtl/text/collation.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

// The cut comes before the test for "C", which is why "C.UTF-8" also gives the root.
TEST(Collation, LocaleNameIsCutAndCMapsToRoot) {
  struct Case {
    const char* lc_collate;
    const char* locale;
  } cases[] = {
      {"de_DE.UTF-8", "de_DE"},
      {"de_AT.ISO-8859-1@euro", "de_AT"},
      {"sv_SE@collation", "sv_SE"},
      {"C", ""},
      {"POSIX", ""},
      {"C.UTF-8", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.locale, CollationLocaleFromName(c.lc_collate)) << c.lc_collate;
  }
}

// Letters decide before accents: "Ärger" follows "Apfel" because r follows p.
TEST(Collation, IgnoresCaseButNotAccents) {
  SetCollationLocale("");
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int result;
  } cases[] = {
      {u"rabe", u"RABE", 0},    {u"a", u"\u00E4", -1}, {u"\u00C4rger", u"Apfel", 1},
      {u"Zebra", u"\u00E4", 1}, {u"", u"", 0},         {u"Rab", u"rabe", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, CollationCompare(c.a, c.b)) << TextToUtf8(c.a) << " " << TextToUtf8(c.b);
    const int by_key = SortKey(c.a).compare(SortKey(c.b));
    // compare() may return any positive or negative number, so only its sign is checked.
    EXPECT_EQ(c.result, (by_key > 0) - (by_key < 0)) << TextToUtf8(c.a);
  }
}

TEST(Collation, SwedishTailoringComesFromTheLocaleName) {
  // In Swedish, ä sorts after z; at the root it sorts with a.
  SetCollationLocale("sv_SE");
  EXPECT_EQ(1, CollationCompare(u"\u00E4", u"z"));
  SetCollationLocale("");
  EXPECT_EQ(-1, CollationCompare(u"\u00E4", u"z"));
}

}  // namespace
}  // namespace rtl
