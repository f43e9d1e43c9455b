#include "rtl/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/collation.h"
#include "rtl/quick_sort.h"

namespace rtl {
namespace {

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
  for (const Case& c : cases) EXPECT_EQ(c.sorted, Sorted(c.input)) << c.sorted.size();
}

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
  list.AppendAll(other);
  EXPECT_EQ(TextEncoding::Utf16BE, list.Encoding());
  EXPECT_EQ(2, list.Count());
  EXPECT_EQ(u"c", list.Get(1));
}

}  // namespace
}  // namespace rtl
