// Where the two platforms' collations order or equate words differently. Both ignore case
// and count accents; the Windows word sort also sets hyphens and apostrophes aside, so that
// "co-op" stays next to "coop", and it equates ß with ss. The root collation on Linux
// sorts both punctuation marks before the letters and keeps ß apart from ss.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rtl/text/collation.h"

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

// The string list sorts by sort keys and looks up by comparison: on words made of the
// characters where the collations are special, both must always agree.
TEST(CollationOrder, SortKeysAgreeWithTheComparison) {
  SetCollationLocale("");
  const Text alphabet = u"aAbs\u00DF\u00E4\u00C4eo'- _.1";
  std::mt19937 random(42);
  std::vector<Text> words;
  for (int k = 0; k < 400; ++k) {
    Text word;
    const size_t length = 1 + random() % 5;
    for (size_t c = 0; c < length; ++c) word += alphabet[random() % alphabet.size()];
    words.push_back(word);
  }
  std::vector<std::string> keys;
  for (const Text& w : words) keys.push_back(SortKey(w));
  for (size_t a = 0; a < words.size(); ++a) {
    for (size_t b = a + 1; b < words.size(); b += 7) {
      ASSERT_EQ(CollationCompare(words[a], words[b]), Sign(keys[a].compare(keys[b])))
          << TextToUtf8(words[a]) << " vs " << TextToUtf8(words[b]);
    }
  }
}

}  // namespace
}  // namespace rtl
