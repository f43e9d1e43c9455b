/*
 * Checks the string list through its public methods: sorting, lookup, editing, appending and the
 * sharing of storage. Two helpers turn a list into plain vectors, so that a test compares whole
 * sequences at once. Sort order and lookup depend on the collation locale, which is set outside
 * the list, so tests set it before they sort or search. Ties are checked as strictly as the order
 * itself, since the quicksort is not stable and its permutation is part of what is expected.
 */
#include "rtl/string_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtl/collation.h"
#include "rtl/quick_sort.h"
#include "rtl/text_file.h"

namespace rtl {
namespace {

// Gives UTF-8, so a failed comparison prints readable words. The locale is set here because an
// earlier test may have left another one.
std::vector<std::string> Sorted(const std::vector<Text>& words) {
  SetCollationLocale("");
  StringList list;
  for (const Text& w : words) list.Add(w);
  list.Sort();
  std::vector<std::string> out;
  for (int32_t k = 0; k < list.Count(); ++k) out.push_back(TextToUtf8(list.Get(k)));
  return out;
}

TEST(StringList, SortLeavesTiesInTheQuicksortsOrder) {
  // Traced by hand through the procedure: the index pivot follows its swaps.
  struct Case {
    std::vector<Text> input;
    std::vector<std::string> sorted;
  } cases[] = {
      {{u"rabe", u"Abend", u"Rabe", u"RABE"}, {"Abend", "RABE", "Rabe", "rabe"}},
      {{u"Rabe", u"rabe", u"Reba", u"reba"}, {"rabe", "Rabe", "reba", "Reba"}},
      {{u"rabe", u"RABE", u"Abend"}, {"Abend", "RABE", "rabe"}},
      {{u"RABE", u"rabe"}, {"RABE", "rabe"}},
      {{u"b"}, {"b"}},
      {{}, {}},
  };
  // The streamed size tells which case failed, as far as the sizes differ.
  for (const Case& c : cases) EXPECT_EQ(c.sorted, Sorted(c.input)) << c.sorted.size();
}

// The input reads a, x, b, c. The key 1 of x puts it first, and the three keys of 2 come out as c,
// b, a; a stable sort would give "xabc" and fail here.
TEST(StringList, QuickSortOfLabelledTiesMatchesTheTrace) {
  // Keys with labels: equal keys keep their labels, so the final permutation is visible.
  std::vector<std::pair<int, char>> items = {{2, 'a'}, {1, 'x'}, {2, 'b'}, {2, 'c'}};
  auto compare = [&](int32_t a, int32_t b) { return items[a].first - items[b].first; };
  auto swap = [&](int32_t a, int32_t b) { std::swap(items[a], items[b]); };
  QuickSort(static_cast<int32_t>(items.size()), compare, swap);
  std::string labels;
  for (const auto& item : items) labels += item.second;
  EXPECT_EQ("xcba", labels);
}

TEST(StringList, SortOrdersByCollationNotByCodeUnits) {
  // By code units U+00E4 lies after "Z" (U+005A), which would put this word last; the collation
  // files it under "a", before "Zebra".
  EXPECT_EQ((std::vector<std::string>{"Apfel", "\xC3\xA4rger", "Zebra"}),
            Sorted({u"Zebra", u"\u00E4rger", u"Apfel"}));
}

TEST(StringList, IndexOfMatchesOnlyEqualLengthCollationEqualEntries) {
  SetCollationLocale("");
  StringList list;
  list.Add(u"Rabe \t Reba");
  list.Add(u"Haus");
  EXPECT_EQ(0, list.IndexOf(u"RABE \t REBA"));
  EXPECT_EQ(1, list.IndexOf(u"haus"));
  // Both texts have four units, so the length rule does not decide this one: the comparison itself
  // must tell them apart.
  EXPECT_EQ(-1, list.IndexOf(u"H\u00E4us"));  // the accent counts
  EXPECT_EQ(-1, list.IndexOf(u"Haus "));      // another length is never compared
  EXPECT_EQ(-1, list.IndexOf(u""));
}

TEST(StringList, EncodingSurvivesClearAndRefill) {
  StringList list;
  EXPECT_EQ(TextEncoding::None, list.Encoding());
  list.SetEncoding(TextEncoding::Utf16BE);
  list.Add(u"a");
  list.Clear();
  list.Add(u"b");
  StringList other;
  other.Add(u"c");
  // The other list still has the encoding None; appending takes its entries and must not take that
  // over.
  list.AppendAll(other);
  EXPECT_EQ(TextEncoding::Utf16BE, list.Encoding());
  EXPECT_EQ(2, list.Count());
  EXPECT_EQ(u"c", list.Get(1));
}

std::vector<Text> Entries(const StringList& list) {
  std::vector<Text> out;
  for (int32_t k = 0; k < list.Count(); ++k) out.emplace_back(list.Get(k));
  return out;
}

TEST(StringList, AddGetPutAndMarking) {
  StringList list;
  list.Add(u"Rabe");
  list.Add(Text(u"Reba"));
  list.Add(u"");
  list.Put(0, u"Ober");
  list.Put(1, Text());
  EXPECT_EQ((std::vector<Text>{u"Ober", u"", u""}), Entries(list));
  EXPECT_EQ(3, list.Count());
}

TEST(StringList, PartsOfItsOwnEntriesAreReferredToAndStayCorrect) {
  StringList list;
  list.Add(u"  --Rabe--  ");
  list.Add(u"Haus");
  const TextView line = list.Get(0);
  const size_t storage_before = list.Storage().size();
  // Units 4 to 7 of the line are "Rabe". The view is still good for the next Add, because text
  // from inside the storage does not make it grow.
  list.Put(1, line.substr(4, 4));
  list.Add(line.substr(4, 2));
  EXPECT_EQ(storage_before, list.Storage().size());  // nothing was copied
  // A text from elsewhere is copied; the earlier entries keep their texts.
  for (int k = 0; k < 200; ++k) list.Add(u"Lagerhalle");
  // The loop added 2000 units from outside, which may move the storage. The entries are therefore
  // fetched again and `line` is no longer used.
  EXPECT_EQ(u"Rabe", list.Get(1));
  EXPECT_EQ(u"Ra", list.Get(2));
  EXPECT_EQ(u"  --Rabe--  ", list.Get(0));
}

TEST(StringList, ClearKeepsTheEncodingAndAppendAllCopiesInOrder) {
  StringList list;
  list.SetEncoding(TextEncoding::Utf16BE);
  list.Add(u"a");
  list.Clear();
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(TextEncoding::Utf16BE, list.Encoding());

  StringList other;
  other.Add(u"x");
  other.Add(u"");
  other.Add(u"\U0001D400y");
  list.Add(u"a");
  list.AppendAll(other);
  // The list is its own source here: its four entries must be read as they were before the append,
  // giving eight and not an endless or broken copy.
  list.AppendAll(list);
  EXPECT_EQ((std::vector<Text>{u"a", u"x", u"", u"\U0001D400y", u"a", u"x", u"", u"\U0001D400y"}),
            Entries(list));
  list.Truncate(2);
  EXPECT_EQ((std::vector<Text>{u"a", u"x"}), Entries(list));
}

TEST(StringList, LoadedLinesShareTheDecodedText) {
  StringList list;
  list.AdoptStorage(u"Rabe\r\nReba\rOber\n\nEnde");
  SplitLines(list.Storage(), list);
  EXPECT_EQ((std::vector<Text>{u"Rabe", u"Reba", u"Ober", u"", u"Ende"}), Entries(list));
  // The storage still holds all 21 units, line breaks included, so the five lines are parts of it
  // and not copies.
  EXPECT_EQ(Text(u"Rabe\r\nReba\rOber\n\nEnde").size(), list.Storage().size());
}

// The sort compares precomputed sort keys; the order it leaves must be the one the
// quicksort leaves when it compares the texts themselves, equal entries included.
TEST(StringList, SortMatchesTheQuicksortOverTextComparisons) {
  // The pieces mix case pairs, accents, punctuation, a surrogate pair and "ss" beside U+00DF,
  // where sort keys and direct comparison could most easily disagree.
  const std::vector<Text> pieces = {
      u"a", u"A",          u"\u00E4", u"\u00C4", u"e", u"b", u"B", u"'",      u"\u00DF", u"ss",
      u"-", u"\U0001D400", u"o",      u"\u00F6", u"z", u"Z", u"_", u"\u00E9", u"1"};
  // The fixed seed repeats the same texts on each run, so a reported locale and round can be
  // reproduced.
  std::mt19937 random(7);
  for (const char* locale : {"", "de", "sv"}) {
    SetCollationLocale(locale);
    for (int round = 0; round < 40; ++round) {
      std::vector<Text> texts;
      const int count = 1 + static_cast<int>(random() % 300);
      for (int k = 0; k < count; ++k) {
        Text t;
        const int length = static_cast<int>(random() % 12);
        for (int c = 0; c < length; ++c) t += pieces[random() % pieces.size()];
        texts.push_back(t);
        // About one text in four gets an upper-case twin right behind it, which supplies entries
        // that differ only in case.
        if (random() % 4 == 0) texts.push_back(UpperCase(t));
      }
      StringList list;
      for (const Text& t : texts) list.Add(t);
      list.Sort();
      std::vector<Text> expected = texts;
      QuickSort(
          static_cast<int32_t>(expected.size()),
          [&](int32_t a, int32_t b) {
            return CollationCompare(expected[static_cast<size_t>(a)],
                                    expected[static_cast<size_t>(b)]);
          },
          [&](int32_t a, int32_t b) {
            std::swap(expected[static_cast<size_t>(a)], expected[static_cast<size_t>(b)]);
          });
      ASSERT_EQ(expected, Entries(list)) << "locale '" << locale << "' round " << round;
    }
  }
  // The last round ran under "sv", which would otherwise stay set for the tests that follow.
  SetCollationLocale("");
}

}  // namespace
}  // namespace rtl
