#include "rtl/text/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rtl/files/text_file.h"
#include "rtl/text/collation.h"
#include "rtl/text/format.h"
#include "rtl/threads/quick_sort.h"
#include "rtl/threads/threads.h"

namespace rtl {
namespace {

// The list's quicksort as a procedure over positions, comparing and swapping through
// callbacks: the reference the sort over precomputed keys must match, ties included.
template <class Compare, class Swap>
void QuickSortRange(int32_t left, int32_t right, Compare& compare, Swap& swap) {
  while (left < right) {
    if (right - left == 1) {
      if (compare(left, right) > 0) swap(left, right);
      return;
    }
    int32_t i = left;
    int32_t j = right;
    int32_t p = static_cast<int32_t>((static_cast<int64_t>(left) + right) / 2);
    do {
      while (compare(i, p) < 0) ++i;
      while (compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) swap(i, j);
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - left > right - i) {
      if (i < right) QuickSortRange(i, right, compare, swap);
      right = j;
    } else {
      if (left < j) QuickSortRange(left, j, compare, swap);
      left = i;
    }
  }
}

template <class Compare, class Swap>
void QuickSort(int32_t count, Compare compare, Swap swap) {
  if (count < 2) return;
  QuickSortRange(0, count - 1, compare, swap);
}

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

// The texts in the order the list's quicksort gives when it compares the texts themselves
// by the collation (the list's own sort compares precomputed keys instead).
std::vector<Text> SortedByComparingTexts(std::vector<Text> texts) {
  QuickSort(
      static_cast<int32_t>(texts.size()),
      [&](int32_t a, int32_t b) {
        return CollationCompare(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)]);
      },
      [&](int32_t a, int32_t b) {
        std::swap(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)]);
      });
  return texts;
}

std::vector<Text> Entries(const StringList& list) {
  std::vector<Text> out;
  Text scratch;
  for (int32_t k = 0; k < list.Count(); ++k) out.emplace_back(list.Get(k, scratch));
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
  list.Put(1, line.substr(4, 4));
  list.Add(line.substr(4, 2));
  EXPECT_EQ(storage_before, list.Storage().size());  // nothing was copied
  // A text from elsewhere is copied; the earlier entries keep their texts.
  for (int k = 0; k < 200; ++k) list.Add(u"Lagerhalle");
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
  EXPECT_EQ(Text(u"Rabe\r\nReba\rOber\n\nEnde").size(), list.Storage().size());
}

// The sort compares precomputed sort keys; the order it leaves must be the one the
// quicksort leaves when it compares the texts themselves, equal entries included.
TEST(StringList, SortMatchesTheQuicksortOverTextComparisons) {
  const std::vector<Text> pieces = {
      u"a", u"A",          u"\u00E4", u"\u00C4", u"e", u"b", u"B", u"'",      u"\u00DF", u"ss",
      u"-", u"\U0001D400", u"o",      u"\u00F6", u"z", u"Z", u"_", u"\u00E9", u"1"};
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
        if (random() % 4 == 0) texts.push_back(UpperCase(t));
      }
      StringList list;
      for (const Text& t : texts) list.Add(t);
      list.Sort();
      const std::vector<Text> expected = SortedByComparingTexts(texts);
      ASSERT_EQ(expected, Entries(list)) << "locale '" << locale << "' round " << round;
    }
  }
  SetCollationLocale("");
}

// Keys far beyond their first 16 bytes: many tails in several chunks of the store, and
// tails larger than a chunk, among texts that agree on long prefixes.
TEST(StringList, SortOfLongKeysMatchesTheQuicksortOverTextComparisons) {
  SetCollationLocale("de");
  std::mt19937 random(11);
  const Text prefix(60, u'w');
  const Text giant(70000, u'g');
  std::vector<Text> texts;
  for (int k = 0; k < 3000; ++k) {
    Text t = prefix;
    for (int c = 0; c < 1 + static_cast<int>(random() % 3); ++c) {
      t += static_cast<char16_t>(u'a' + random() % 3);
    }
    if (random() % 3 == 0) t = UpperCase(t);
    texts.push_back(t);
  }
  for (const char16_t* end : {u"b", u"a", u"\u00E4", u"A", u"a"}) texts.push_back(giant + end);
  std::shuffle(texts.begin(), texts.end(), random);
  StringList list;
  for (const Text& t : texts) list.Add(t);
  list.Sort();
  EXPECT_TRUE(SortedByComparingTexts(texts) == Entries(list));
  SetCollationLocale("");
}

// Sets the thread count for one scope.
class ThreadCountScope {
 public:
  explicit ThreadCountScope(int count) { SetThreadCountForTesting(count); }
  ~ThreadCountScope() { SetThreadCountForTesting(0); }
};

// Packing keeps the entries and their order, lays them out one after the other, and a
// stop raised by the hook leaves the list as it was.
TEST(StringList, PackLaysTheEntriesOutInOrder) {
  struct Stop {};
  StringList list;
  std::vector<Text> expected;
  for (int k = 0; k < 200000; ++k) {
    Text t;
    if (k % 7 != 0) {
      t = u"w";
      t += IntToText(k);
      if (k % 5 == 0) t += u"\U0001D400";
    }
    list.Add(t);
    expected.push_back(t);
  }
  // Entries that are parts of others, in an order unlike the storage's.
  for (int32_t k = list.Count() - 1; k > 0; k -= 3) {
    const TextView part = list.Get(k).substr(0, list.Get(k).size() / 2);
    list.Put(k, part);
    expected[static_cast<size_t>(k)] = Text(part);
  }
  std::reverse(expected.begin(), expected.end());
  StringList reversed;
  for (int32_t k = list.Count() - 1; k >= 0; --k) reversed.Add(list.Get(k));
  for (const int threads : {1, 3}) {
    ThreadCountScope scope(threads);
    StringList copy;
    copy.AppendAll(reversed);
    // The first call: on several threads the calling thread may do a single piece, or
    // none at all on a busy machine, where the others take every piece before it starts;
    // it is then never asked, and the packing ends.
    int calls = 0;
    bool stopped = false;
    try {
      copy.Pack([&] {
        ++calls;
        throw Stop();
      });
    } catch (const Stop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped || (threads > 1 && calls == 0)) << threads << " threads";
    ASSERT_TRUE(expected == Entries(copy)) << threads << " threads, stopped: " << stopped;
    copy.Pack();
    ASSERT_TRUE(expected == Entries(copy)) << threads << " threads";
    size_t units = 0;
    for (int32_t k = 0; k < copy.Count(); ++k) {
      if (copy.Get(k).empty()) continue;
      ASSERT_EQ(copy.Storage().data() + units, copy.Get(k).data()) << "entry " << k;
      units += copy.Get(k).size();
    }
    EXPECT_EQ(units, copy.Storage().size()) << threads << " threads";
  }
}

// A list kept one byte per character sorts, packs, finds and copies exactly as the same
// list in UTF-16, ties included, and turns into one when a text is added.
TEST(StringList, CompactListsBehaveAsTheirWideTwins) {
  const std::vector<Text> pieces = {u"a", u"A",      u"\u00E4", u"\u00C4", u"e", u"b",
                                    u"'", u"\u00DF", u"ss",     u"-",      u"o", u"\u00F6",
                                    u"z", u"\u00E9", u"1",      u"\u00FF", u" ", u"\u0080"};
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<Text> texts;
    const int count = 1 + static_cast<int>(random() % 3000);
    Text joined;
    for (int k = 0; k < count; ++k) {
      Text t;
      const int length = static_cast<int>(random() % 10);
      for (int c = 0; c < length; ++c) t += pieces[random() % pieces.size()];
      texts.push_back(t);
      joined += t + u"\n";
    }
    for (const int threads : {1, 3}) {
      ThreadCountScope scope(threads);
      StringList compact;
      LoadStringListFromBytes(compact, TextToUtf8(joined), LoadPieces{nullptr, 64, true});
      ASSERT_TRUE(compact.IsCompact());
      ASSERT_EQ(texts, Entries(compact));
      StringList wide;
      wide.AppendAll(compact);
      EXPECT_FALSE(wide.IsCompact());
      ASSERT_EQ(texts, Entries(wide));
      for (const Text& probe : {texts.front(), texts.back(), Text(u"\u00C4b"), Text()}) {
        EXPECT_EQ(wide.IndexOf(probe), compact.IndexOf(probe)) << TextToUtf8(probe);
      }
      compact.Sort();
      EXPECT_TRUE(compact.IsCompact());
      ASSERT_EQ(SortedByComparingTexts(texts), Entries(compact)) << "round " << round;
      compact.Pack();
      EXPECT_TRUE(compact.IsCompact());
      ASSERT_EQ(SortedByComparingTexts(texts), Entries(compact)) << "round " << round;
      size_t units = 0;
      for (int32_t k = 0; k < compact.Count(); ++k) {
        const Latin1View entry = compact.GetCompact(k);
        if (entry.empty()) continue;
        ASSERT_EQ(compact.CompactStorage().data() + units, entry.data()) << "entry " << k;
        units += entry.size();
      }
      EXPECT_EQ(units, compact.CompactStorage().size());
      compact.Add(u"\u20AC");
      EXPECT_FALSE(compact.IsCompact());
      std::vector<Text> expected = SortedByComparingTexts(texts);
      expected.push_back(u"\u20AC");
      ASSERT_EQ(expected, Entries(compact));
    }
  }
}

// Labelled values with few distinct keys: the labels show where every tie ends up.
TEST(QuickSort, SeveralThreadsLeaveExactlyTheOneThreadOrder) {
  std::mt19937 random(11);
  for (const int32_t count : {3, 1000, 16385, 70000, 300000}) {
    for (const uint32_t keys : {2u, 50u, 1000000u}) {
      std::vector<std::pair<uint32_t, int32_t>> items(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) items[static_cast<size_t>(k)] = {random() % keys, k};
      auto compare = [](const std::pair<uint32_t, int32_t>& a,
                        const std::pair<uint32_t, int32_t>& b) {
        return a.first < b.first ? -1 : (a.first > b.first ? 1 : 0);
      };
      std::vector<std::pair<uint32_t, int32_t>> expected = items;
      QuickSortArray(expected.data(), 0, count - 1, compare);
      for (const int threads : {1, 2, 3, 8}) {
        std::vector<std::pair<uint32_t, int32_t>> sorted = items;
        ParallelQuickSortArray(sorted.data(), count, compare, threads, nullptr);
        ASSERT_EQ(expected, sorted)
            << count << " entries, " << keys << " keys, " << threads << " threads";
      }
    }
  }
}

TEST(QuickSort, TheMainThreadHookRunsOnTheCallingThreadOnly) {
  std::vector<uint32_t> items(200000);
  std::mt19937 random(5);
  for (uint32_t& v : items) v = random();
  auto compare = [](uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
  const std::thread::id caller = std::this_thread::get_id();
  int calls = 0;
  int elsewhere = 0;
  ParallelQuickSortArray(items.data(), static_cast<int32_t>(items.size()), compare, 4, [&] {
    ++calls;  // only the calling thread may get here, so this needs no lock
    if (std::this_thread::get_id() != caller) ++elsewhere;
  });
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
  EXPECT_GT(calls, 0);
  EXPECT_EQ(0, elsewhere);
}

// What the main thread's hook raises stops the sort on every thread: it passes through
// at once, and the other threads end with the partition pass or small range in hand
// instead of sorting on (a fraction of a whole sort's comparisons).
TEST(QuickSort, WhatTheHookRaisesStopsEveryThread) {
  struct Stop {};
  std::vector<uint32_t> items(1 << 21);
  std::mt19937 random(7);
  for (uint32_t& v : items) v = random();
  std::atomic<int64_t> comparisons{0};
  auto compare = [&comparisons](uint32_t a, uint32_t b) {
    comparisons.fetch_add(1, std::memory_order_relaxed);
    return a < b ? -1 : (a > b ? 1 : 0);
  };
  std::vector<uint32_t> sorted = items;
  ParallelQuickSortArray(sorted.data(), static_cast<int32_t>(sorted.size()), compare, 1, nullptr);
  const int64_t whole = comparisons.exchange(0);
  for (const int threads : {1, 2, 4}) {
    for (const int stop_at : {1, 2, 5}) {
      std::vector<uint32_t> stopped = items;
      comparisons = 0;
      int calls = 0;
      EXPECT_THROW(ParallelQuickSortArray(stopped.data(), static_cast<int32_t>(stopped.size()),
                                          compare, threads,
                                          [&] {
                                            if (++calls == stop_at) throw Stop();
                                          }),
                   Stop)
          << threads << " threads";
      EXPECT_EQ(stop_at, calls);
      EXPECT_LT(comparisons.load(), whole / 2) << threads << " threads, stop at " << stop_at;
      std::sort(stopped.begin(), stopped.end());
      EXPECT_EQ(sorted, stopped) << "the items are only moved";
    }
  }
}

// Raised in the keys' step or in the quicksort: the list stays as it was.
TEST(StringList, WhatTheHookRaisesLeavesTheListAsItWas) {
  struct Stop {};
  SetCollationLocale("");
  StringList list;
  std::mt19937 random(9);
  for (int k = 0; k < 100000; ++k) {
    // Appended rather than u"w" + ...: GCC 12 warns of an overlap (-Wrestrict) that cannot be.
    Text word = u"w";
    word += IntToText(static_cast<int64_t>(random()));
    list.Add(word);
  }
  std::vector<Text> before;
  for (int32_t k = 0; k < list.Count(); ++k) before.emplace_back(list.Get(k));
  for (const int threads : {1, 2, 4}) {
    ThreadCountScope scope(threads);
    int total = 0;
    StringList copy;
    copy.AppendAll(list);
    copy.Sort([&] { ++total; });
    // On several threads the calls depend on the pieces the main thread takes and on how
    // long it waits: only the first few are certain.
    const std::vector<int> stops =
        threads == 1 ? std::vector<int>{1, total / 2, total} : std::vector<int>{1, 2, 3};
    for (const int stop_at : stops) {
      int calls = 0;
      EXPECT_THROW(list.Sort([&] {
        if (++calls == stop_at) throw Stop();
      }),
                   Stop);
      std::vector<Text> after;
      for (int32_t k = 0; k < list.Count(); ++k) after.emplace_back(list.Get(k));
      ASSERT_EQ(before, after) << threads << " threads, stop at " << stop_at;
    }
  }
}

// While the sort runs, the table is held packed (spans counted from a shared offset, with
// short lengths); spans that do not fit that form must come back exactly as they were:
// empty ones, long ones, ones far apart, and ones out of the storage's order.
TEST(StringList, SortKeepsSpansOfEveryShapeExactly) {
  struct Stop {};
  SetCollationLocale("");
  std::mt19937 random(5);
  Text storage;
  while (storage.size() < 300000) {
    storage += static_cast<char16_t>(u'a' + random() % 26);
  }
  BulkVector<StringList::Span> spans;
  std::vector<Text> texts;
  for (int k = 0; k < 40000; ++k) {
    uint32_t length = 0;
    switch (random() % 8) {
      case 0:
        break;  // empty
      case 1:
        length = 255 + random() % 400;  // too long for the packed form
        break;
      default:
        length = 1 + random() % 12;
    }
    // Mostly in order and near each other, now and then far ahead or behind.
    const uint32_t at =
        length == 0 ? 0
        : random() % 10 == 0
            ? static_cast<uint32_t>(random() % (storage.size() - length))
            : static_cast<uint32_t>(spans.empty() ? 0 : (spans.back().offset + 3) % 200000);
    spans.push_back(StringList::Span{at, length});
    texts.push_back(storage.substr(at, length));
  }
  for (const int threads : {1, 3}) {
    ThreadCountScope scope(threads);
    StringList list;
    list.AdoptStorage(storage);
    list.AddSpans(spans);
    int calls = 0;
    EXPECT_THROW(list.Sort([&] {
      if (++calls == 2) throw Stop();
    }),
                 Stop);
    ASSERT_EQ(texts, Entries(list)) << threads << " threads, stopped";
    list.Sort();
    ASSERT_EQ(SortedByComparingTexts(texts), Entries(list)) << threads << " threads";
  }
}

// Entries in the storage's order close up at its front, in either storage, and a stop
// leaves every entry as it was; entries out of order stay where they are.
TEST(StringList, CloseGapsMovesOrderedEntriesToTheFront) {
  struct Stop {};
  Text lines;
  std::vector<Text> words;
  for (int k = 0; k < 200000; ++k) {
    const Text word = k % 5 == 0 ? Text() : u"w\u00E4" + IntToText(k);
    lines += u"  " + word + u" \r\n";
    words.push_back(word);
  }
  for (const bool compact : {false, true}) {
    StringList list;
    LoadStringListFromBytes(list, TextToUtf8(lines), LoadPieces{nullptr, size_t{1} << 20, compact});
    ASSERT_EQ(compact, list.IsCompact());
    for (int32_t k = 0; k < list.Count(); ++k) {
      const auto& w = words[static_cast<size_t>(k)];
      Text scratch;
      const TextView line = list.Get(k, scratch);
      const size_t at = line.find(w);
      if (compact) {
        list.Put(k, w.empty() ? Latin1View() : list.GetCompact(k).substr(at, w.size()));
      } else {
        list.Put(k, w.empty() ? TextView() : line.substr(at, w.size()));
      }
    }
    int calls = 0;
    EXPECT_THROW(list.CloseGaps([&] {
      if (++calls == 1) throw Stop();
    }),
                 Stop);
    ASSERT_EQ(words, Entries(list)) << compact << ", stopped";
    list.CloseGaps();
    ASSERT_EQ(words, Entries(list)) << compact;
    size_t units = 0;
    for (const Text& w : words) units += w.size();
    EXPECT_EQ(units, compact ? list.CompactStorage().size() : list.Storage().size()) << compact;
  }
  StringList reversed;
  reversed.AdoptStorage(Text(u"abcdef"));
  BulkVector<StringList::Span> spans;
  spans.push_back({3, 3});
  spans.push_back({0, 2});
  reversed.AddSpans(spans);
  reversed.CloseGaps();
  EXPECT_EQ((std::vector<Text>{u"def", u"ab"}), Entries(reversed));
  EXPECT_EQ(6u, reversed.Storage().size());
}

// ForEachPiece: once the main thread's hook has raised, no thread takes a further piece.
TEST(Threads, WhatTheHookRaisesEndsThePieces) {
  struct Stop {};
  for (const int threads : {1, 2, 4}) {
    ThreadCountScope scope(threads);
    std::atomic<int> done{0};
    std::atomic<bool> hooked{false};
    const std::thread::id main_thread = std::this_thread::get_id();
    EXPECT_THROW(ForEachPiece(
                     10000,
                     [&](int) {
                       // The other threads hold their first piece until the main thread
                       // has looked (at most 10 s), however late it starts (wine on a busy
                       // machine starts threads slowly): the check is of what happens
                       // after the hook.
                       const auto deadline =
                           std::chrono::steady_clock::now() + std::chrono::seconds(10);
                       if (std::this_thread::get_id() != main_thread) {
                         while (!hooked && std::chrono::steady_clock::now() < deadline) {
                           std::this_thread::sleep_for(std::chrono::microseconds(100));
                         }
                         // The piece in hand ends a little after the hook, as real work
                         // does, while the raised stop travels to the step (slowly under
                         // wine's unwinding).
                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                       }
                       done.fetch_add(1);
                     },
                     [&] {
                       hooked = true;
                       throw Stop();
                     }),
                 Stop);
    // The main thread's first piece and the few the others had in hand, not 10000.
    EXPECT_LT(done.load(), 100) << threads << " threads";
  }
}

// The cut: pieces of the given size at least, each end moved to the next safe one, the
// last piece whatever is left.
TEST(Threads, PiecesEndAtTheNextSafeBoundary) {
  const auto at_multiple_of = [](size_t step, size_t size) {
    return [step, size](size_t at) { return std::min(size, (at + step - 1) / step * step); };
  };
  struct Case {
    size_t size;
    size_t piece_size;
    std::function<size_t(size_t)> safe_end;
    std::vector<size_t> starts;
  } cases[] = {
      {0, 4, nullptr, {0}},
      {1, 4, nullptr, {0, 1}},
      {4, 4, nullptr, {0, 4}},
      {9, 4, nullptr, {0, 4, 8, 9}},
      {9, 0, nullptr, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {20, 4, at_multiple_of(6, 20), {0, 6, 12, 18, 20}},
      {20, 4, at_multiple_of(100, 20), {0, 20}},
      {20, 7, [](size_t) { return size_t{3}; }, {0, 7, 14, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.starts, CutIntoPieces(c.size, PieceCut{c.piece_size, c.safe_end}))
        << c.size << " in pieces of " << c.piece_size;
  }
}

// The pieces' results are stitched in order on the calling thread, whatever thread made
// them; an input of one piece starts no thread.
TEST(Threads, PiecewiseRunsStitchInOrderAndStartThreadsForWorkOnly) {
  const std::thread::id caller = std::this_thread::get_id();
  for (const int threads : {1, 2, 4}) {
    ThreadCountScope scope(threads);
    std::vector<size_t> stitched;
    bool stitched_elsewhere = false;
    std::atomic<bool> worked_elsewhere{false};
    const int pieces = RunPiecewise(
        1000, PieceCut{7},
        [&](const Piece& piece) {
          if (std::this_thread::get_id() != caller) worked_elsewhere = true;
          return piece.begin * 1000 + piece.end;
        },
        [&](const Piece& piece, size_t result) {
          if (std::this_thread::get_id() != caller) stitched_elsewhere = true;
          EXPECT_EQ(piece.begin * 1000 + piece.end, result);
          stitched.push_back(piece.begin);
        });
    EXPECT_EQ(143, pieces);
    ASSERT_EQ(143u, stitched.size()) << threads << " threads";
    for (size_t k = 0; k < stitched.size(); ++k) EXPECT_EQ(7 * k, stitched[k]);
    EXPECT_FALSE(stitched_elsewhere);

    std::set<int> thread_numbers;
    worked_elsewhere = false;
    RunPiecewise(
        6, PieceCut{7},
        [&](const Piece& piece) {
          thread_numbers.insert(piece.thread);
          if (std::this_thread::get_id() != caller) worked_elsewhere = true;
        },
        [](const Piece&) {});
    EXPECT_EQ(std::set<int>{0}, thread_numbers) << threads << " threads";
    EXPECT_FALSE(worked_elsewhere) << threads << " threads";
  }
}

// Case variants and duplicates over several key blocks and sort pieces: the list's order
// must be the same on any number of threads, and the reference order of the quicksort.
TEST(StringList, SortGivesTheSameOrderOnAnyNumberOfThreads) {
  const std::vector<Text> stems = {u"rabe",    u"reba", u"\u00E4rger", u"ober",     u"abend",
                                   u"\u00DFe", u"sse",  u"ende",       u"b\u00E4r", u"bar"};
  std::mt19937 random(3);
  std::vector<Text> texts;
  for (int k = 0; k < 40000; ++k) {
    Text t = stems[random() % stems.size()];
    t += stems[random() % stems.size()];
    if (random() % 3 == 0) t = UpperCase(t);
    if (random() % 5 == 0 && t[0] >= u'a' && t[0] <= u'z') t[0] = static_cast<char16_t>(t[0] - 32);
    texts.push_back(t);
  }
  for (const char* locale : {"", "de"}) {
    SetCollationLocale(locale);
    const std::vector<Text> expected = SortedByComparingTexts(texts);
    for (const int threads : {1, 2, 4}) {
      ThreadCountScope scope(threads);
      StringList list;
      for (const Text& t : texts) list.Add(t);
      list.Sort();
      ASSERT_EQ(expected, Entries(list)) << "locale '" << locale << "', " << threads;
    }
  }
  SetCollationLocale("");
}

}  // namespace
}  // namespace rtl
