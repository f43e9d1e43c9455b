#include "app/ordinal_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rtl/threads/threads.h"

namespace lautdreher {
namespace {

using rtl::Text;

int Sign(int v) { return (v > 0) - (v < 0); }

// Texts of up to 14 units drawn from units that stress the order: a-z against A-Z, the
// characters between Z and a, umlauts above all ASCII letters, U+0000, surrogates.
Text RandomText(std::mt19937& random) {
  static const std::vector<char16_t> units = {
      u'a',      u'A',      u'b',  u'B',      u'z',      u'Z',      u'_', u'[',
      u'\u00E4', u'\u00C4', u'\0', u'\xD835', u'\xDC00', u'\xFFFF', u'0', u'\''};
  Text t;
  const int length = static_cast<int>(random() % 15);
  for (int k = 0; k < length; ++k) t += units[random() % units.size()];
  return t;
}

TEST(OrdinalIndex, RanksFollowTheOrdinalComparisonAndFindEqualTexts) {
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    rtl::StringList list;
    std::vector<Text> texts;
    const int count = static_cast<int>(random() % 400);
    for (int k = 0; k < count; ++k) {
      Text t = random() % 5 == 0 && !texts.empty() ? rtl::LowerCase(texts[random() % texts.size()])
                                                   : RandomText(random);
      texts.push_back(t);
      list.Add(t);
    }
    const OrdinalIndex index(list);
    const std::vector<int32_t>& ranks = index.Ranks();
    ASSERT_EQ(static_cast<size_t>(count), ranks.size());
    for (int a = 0; a < count; ++a) {
      for (int b = 0; b < count; ++b) {
        ASSERT_EQ(Sign(rtl::OrdinalCompare(texts[a], texts[b])), Sign(ranks[a] - ranks[b]))
            << "round " << round << ": " << a << " vs " << b;
      }
    }
    for (int probe = 0; probe < 200; ++probe) {
      const Text t = probe < count ? rtl::UpperCase(texts[probe]) : RandomText(random);
      int32_t expected = -1;
      for (int k = 0; k < count; ++k) {
        if (rtl::OrdinalCompare(texts[k], t) == 0) expected = ranks[k];
      }
      ASSERT_EQ(expected, index.RankOf(t)) << "round " << round << " probe " << probe;
    }
  }
}

// Large lists take another sorting path; the ranks must be the dense ranks of the order.
// A list sorted by collation has its words of ASCII letters and digits in ordinal order
// already, which the index uses; an unsorted one has not. The largest list is sorted and
// ranked with the threads' help, and must rank alike on one thread and on several.
TEST(OrdinalIndex, LargeListsGetTheDenseRanksOfTheOrdinalOrder) {
  std::mt19937 random(9);
  for (const int count : {5000, 40000, 150000}) {
    for (const bool sorted : {false, true}) {
      rtl::StringList list;
      for (int k = 0; k < count; ++k) {
        const bool plain = random() % 2 == 0;
        Text t;
        if (plain) {
          for (int n = 1 + static_cast<int>(random() % 14); n > 0; --n) {
            t += u"aBz09Zb"[random() % 7];
          }
        } else {
          t = RandomText(random);
        }
        list.Add(random() % 8 == 0 && k > 0
                     ? rtl::LowerCase(list.Get(static_cast<int32_t>(random() % k)))
                     : t);
      }
      if (sorted) list.Sort();
      std::vector<Text> texts;
      for (int32_t k = 0; k < list.Count(); ++k) texts.emplace_back(list.Get(k));
      std::vector<int> order(static_cast<size_t>(count));
      for (int k = 0; k < count; ++k) order[static_cast<size_t>(k)] = k;
      std::sort(order.begin(), order.end(),
                [&](int a, int b) { return rtl::OrdinalCompare(texts[a], texts[b]) < 0; });
      std::vector<int32_t> expected(static_cast<size_t>(count));
      int32_t rank = 0;
      for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && rtl::OrdinalCompare(texts[order[k - 1]], texts[order[k]]) != 0) ++rank;
        expected[static_cast<size_t>(order[k])] = rank;
      }
      for (const int threads : {1, 3}) {
        rtl::SetThreadCountForTesting(threads);
        const OrdinalIndex index(list);
        rtl::SetThreadCountForTesting(0);
        ASSERT_EQ(expected, index.Ranks())
            << count << (sorted ? " sorted, " : ", ") << threads << " threads";
        for (int k = 0; k < count; k += 97) {
          EXPECT_EQ(expected[static_cast<size_t>(k)], index.RankOf(texts[k])) << k;
        }
      }
    }
  }
}

// The look at the units that occur runs in pieces of the storage with the hook between
// them: a long text calls it more often than a short one, and what it raises there ends
// the index.
TEST(OrdinalIndex, TheHookRunsBetweenThePiecesOfTheUnitsLook) {
  struct Stop {};
  rtl::StringList short_list;
  short_list.Add(u"Rabe");
  rtl::StringList long_list;
  long_list.Add(rtl::Text(size_t{5} << 20, u'a'));
  rtl::SetThreadCountForTesting(1);
  int short_calls = 0;
  const OrdinalIndex short_index(short_list, nullptr, [&] { ++short_calls; });
  int long_calls = 0;
  const OrdinalIndex long_index(long_list, nullptr, [&] { ++long_calls; });
  EXPECT_GE(long_calls, short_calls + 4);
  int calls = 0;
  EXPECT_THROW(OrdinalIndex(long_list, nullptr,
                            [&] {
                              if (++calls == 2) throw Stop();
                            }),
               Stop);
  EXPECT_EQ(2, calls);
  rtl::SetThreadCountForTesting(0);
}

}  // namespace
}  // namespace lautdreher
