#include "app/pair_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/collation.h"
#include "rtl/format.h"

namespace lautdreher {
namespace {

using rtl::Text;
using rtl::TextToUtf8;

TEST(PairSearch, CandidateIsTheOneWordOfALongEnoughLine) {
  struct Case {
    const char16_t* line;
    const char16_t* word;  // nullptr: no candidate
  } cases[] = {
      {u"Rabe", u"Rabe"},        {u"  Rabe\t", u"Rabe"},  {u"--Rabe--", u"Rabe"},
      {u"-ab", u"ab"},           {u"ab", nullptr},        {u" ab ", nullptr},
      {u"Haus Boot", nullptr},   {u"Haus\tBoot", nullptr}, {u"a_b", nullptr},
      {u"----", nullptr},        {u"", nullptr},          {u"Rock'n'Roll", u"Rock'n'Roll"},
      {u"\u00A0Rabe", u"\u00A0Rabe"},
  };
  for (const Case& c : cases) {
    Text word;
    const bool found = ExtractCandidate(c.line, word);
    EXPECT_EQ(c.word != nullptr, found) << TextToUtf8(c.line);
    if (c.word && found) {
      EXPECT_EQ(Text(c.word), word) << TextToUtf8(c.line);
    }
  }
}

TEST(PairSearch, VowelAnalysisAndSwap) {
  struct Case {
    const char16_t* word;
    const char16_t* swapped;  // nullptr: rejected
  } cases[] = {
      {u"Rabe", u"Reba"},   {u"Ober", u"Ebor"},   {u"\u00D6le", u"El\u00F6"},
      {u"LAGER", u"LEGAR"}, {u"Banane", nullptr}, {u"Haus", nullptr},
      {u"Leute", nullptr},  {u"Bein", nullptr},   {u"Liebe", nullptr},
      {u"Ameise", nullptr}, {u"Bett", nullptr},   {u"Brr", nullptr},
      {u"Tomate", nullptr}, {u"\u00C4rger", u"Erg\u00E4r"}, {u"Kater", u"Ketar"},
      {u"Aue", nullptr},    {u"Oe", u"Eo"},       {u"abE", u"ebA"},
      {u"Maus", nullptr},   {u"Zoo", nullptr},    {u"Quai", nullptr},
  };
  for (const Case& c : cases) {
    VowelPositions positions;
    const bool accepted = AnalyseVowels(c.word, positions);
    EXPECT_EQ(c.swapped != nullptr, accepted) << TextToUtf8(c.word);
    if (c.swapped && accepted) {
      EXPECT_EQ(Text(c.swapped), SwapVowels(c.word, positions)) << TextToUtf8(c.word);
    }
  }
}

// Records the console steps so that the figures and their order can be checked.
class RecordingProgress : public SearchProgress {
 public:
  void Start() override { events.push_back("start"); }
  bool AbortPoll() override {
    events.push_back("poll");
    return abort_at_poll >= 0 && polls++ == abort_at_poll;
  }
  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    events.push_back("update " + std::to_string(processed) + "/" + std::to_string(analysed) +
                     " " + std::to_string(results));
  }
  void Complete() override { events.push_back("complete"); }

  std::vector<std::string> events;
  int abort_at_poll = -1;
  int polls = 0;
};

struct SearchOutcome {
  std::vector<std::string> lines;
  int32_t analysed = -1;
  bool completed = false;
};

SearchOutcome Search(const std::vector<Text>& words, RecordingProgress* progress = nullptr) {
  rtl::SetCollationLocale("");
  rtl::StringList list;
  for (const Text& w : words) list.Add(w);
  RecordingProgress own;
  SearchOutcome outcome;
  outcome.completed = SearchPairs(list, outcome.analysed, progress ? *progress : own);
  for (int32_t k = 0; k < list.Count(); ++k) outcome.lines.push_back(TextToUtf8(list.Get(k)));
  return outcome;
}

TEST(PairSearch, ResultLineShowsTheSwappedWordAsBuilt) {
  const auto r = Search({u"REBA", u"Rabe"});
  EXPECT_EQ(std::vector<std::string>{"Rabe \t Reba"}, r.lines);
  EXPECT_EQ(2, r.analysed);
}

TEST(PairSearch, DuplicatesPairOnceAndEqualLinesAreDropped) {
  struct Case {
    std::vector<Text> words;
    std::vector<std::string> lines;
  } cases[] = {
      {{u"Rabe", u"Rabe", u"Reba"}, {"Rabe \t Reba"}},
      {{u"Rabe", u"Rabe", u"Reba", u"Reba"}, {"Rabe \t Reba"}},
      // Two pairs, but the second line differs only in case and is dropped.
      {{u"Rabe", u"rabe", u"Reba", u"reba"}, {"rabe \t reba"}},
      // A line of another length is never taken for a duplicate.
      {{u"Rabe", u"Reba", u"Rabel", u"Rebal"}, {"Rabe \t Reba", "Rabel \t Rebal"}},
  };
  for (const Case& c : cases) {
    const auto r = Search(c.words);
    EXPECT_EQ(c.lines, r.lines) << r.lines.size();
    EXPECT_EQ(static_cast<int32_t>(c.words.size()), r.analysed);
  }
}

TEST(PairSearch, EarlyStopSkipsPartnerBehindUmlaut) {
  // Sorted by collation: Kater, Käthe, Ketar. The lookup for Ketar stops at Käthe, whose
  // ä orders above every ASCII letter in the ordinal comparison.
  const auto r = Search({u"Ketar", u"K\u00E4the", u"Kater"});
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(3, r.analysed);
}

TEST(PairSearch, NoCandidatesMeansNoPollAndNoUpdate) {
  RecordingProgress progress;
  const auto r = Search({u"ab", u"Haus Boot", u""}, &progress);
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(0, r.analysed);
  EXPECT_EQ((std::vector<std::string>{"start", "complete"}), progress.events);
}

TEST(PairSearch, PollsUpdatesAndCompactsAtTheDesignedIndexes) {
  // 100001 candidates without vowels: each is consumed alone, one per index.
  std::vector<Text> words;
  for (int k = 0; k < 100001; ++k) words.push_back(u"xx" + rtl::IntToText(k));
  RecordingProgress progress;
  const auto r = Search(words, &progress);
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(100001, r.analysed);
  // start, then for i = 0, 1000, ..., 99000: poll + update; at 100000: poll, compaction;
  // then i = 0 again: poll + update (the last candidate), complete.
  ASSERT_EQ(1u + 100 * 2 + 1 + 2 + 1, progress.events.size());
  EXPECT_EQ("update 0/100001 0", progress.events[2]);
  EXPECT_EQ("update 99000/100001 0", progress.events[200]);
  EXPECT_EQ("poll", progress.events[201]);
  EXPECT_EQ("poll", progress.events[202]);
  EXPECT_EQ("update 100000/100001 0", progress.events[203]);
  EXPECT_EQ("complete", progress.events[204]);
}

TEST(PairSearch, AbortAtTheFirstPollExaminesNothing) {
  RecordingProgress progress;
  progress.abort_at_poll = 0;
  const auto r = Search({u"Rabe", u"Reba"}, &progress);
  EXPECT_FALSE(r.completed);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ((std::vector<std::string>{"start", "poll"}), progress.events);
}

}  // namespace
}  // namespace lautdreher
