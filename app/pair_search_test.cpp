#include "app/pair_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/qv_utils.h"
#include "rtl/text/collation.h"
#include "rtl/text/format.h"
#include "rtl/threads/threads.h"
#include "tests/reference_search.h"

namespace lautdreher {
namespace {

using rtl::Text;
using rtl::TextToUtf8;
using rtl::TextView;

TEST(PairSearch, CandidateIsTheOneWordOfALongEnoughLine) {
  struct Case {
    const char16_t* line;
    const char16_t* word;  // nullptr: no candidate
  } cases[] = {
      {u"Rabe", u"Rabe"},
      {u"  Rabe\t", u"Rabe"},
      {u"--Rabe--", u"Rabe"},
      {u"-ab", u"ab"},
      {u"ab", nullptr},
      {u" ab ", nullptr},
      {u"Haus Boot", nullptr},
      {u"Haus\tBoot", nullptr},
      {u"a_b", nullptr},
      {u"----", nullptr},
      {u"", nullptr},
      {u"Rock'n'Roll", u"Rock'n'Roll"},
      {u"\u00A0Rabe", u"\u00A0Rabe"},
      {u"_x_", u"x"},
      {u"  --Rabe--\r", u"Rabe"},
  };
  for (const Case& c : cases) {
    rtl::TextView word;
    const bool found = ExtractCandidate(c.line, word);
    EXPECT_EQ(c.word != nullptr, found) << TextToUtf8(c.line);
    if (c.word && found) {
      EXPECT_EQ(rtl::TextView(c.word), word) << TextToUtf8(c.line);
    }
  }
}

TEST(PairSearch, VowelAnalysisAndSwap) {
  struct Case {
    const char16_t* word;
    const char16_t* swapped;  // nullptr: rejected
  } cases[] = {
      {u"Rabe", u"Reba"},
      {u"Ober", u"Ebor"},
      {u"\u00D6le", u"El\u00F6"},
      {u"LAGER", u"LEGAR"},
      {u"Banane", nullptr},
      {u"Haus", nullptr},
      {u"Leute", nullptr},
      {u"Bein", nullptr},
      {u"Liebe", nullptr},
      {u"Ameise", nullptr},
      {u"Bett", nullptr},
      {u"Brr", nullptr},
      {u"Tomate", nullptr},
      {u"\u00C4rger", u"Erg\u00E4r"},
      {u"Kater", u"Ketar"},
      {u"Aue", nullptr},
      {u"Oe", u"Eo"},
      {u"abE", u"ebA"},
      {u"Maus", nullptr},
      {u"Zoo", nullptr},
      {u"Quai", nullptr},
      {u"Ra'be", u"Re'ba"},
      {u"rAbE", u"rEbA"},
      {u"\U0001D400ab\u00FC", u"\U0001D400\u00FCba"},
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
    events.push_back("update " + std::to_string(processed) + "/" + std::to_string(analysed) + " " +
                     std::to_string(results));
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

// Preparing asks to stop: the search ends at once, before its first poll, also in the
// threads' steps (the extraction, the sort, the index) and without candidates.
class StoppingProgress : public RecordingProgress {
 public:
  explicit StoppingProgress(int stop_at) : stop_at_(stop_at) {}
  bool Preparing() override { return ++calls == stop_at_; }
  int calls = 0;

 private:
  int stop_at_;
};

TEST(PairSearch, PreparingStopsTheSearchInEveryStep) {
  std::vector<Text> words;
  for (int k = 0; k < 300000; ++k) words.push_back(u"Rabe" + rtl::IntToText(k));
  for (const int threads : {1, 2}) {
    rtl::SetThreadCountForTesting(threads);
    StoppingProgress counting(-1);
    EXPECT_TRUE(Search(words, &counting).completed);
    const int total = counting.calls;
    EXPECT_GT(total, 10);
    // On several threads the main thread's share of the pieces, and so the count, varies.
    const std::vector<int> stops = threads == 1
                                       ? std::vector<int>{1, 2, total / 2, total - 1, total}
                                       : std::vector<int>{1, 2, 3};
    for (const int stop_at : stops) {
      StoppingProgress progress(stop_at);
      const auto r = Search(words, &progress);
      EXPECT_FALSE(r.completed) << stop_at << " of " << total;
      EXPECT_EQ(stop_at, progress.calls);
      EXPECT_EQ((std::vector<std::string>{"start"}), progress.events);
    }
    rtl::SetThreadCountForTesting(0);
  }
  StoppingProgress without_candidates(1);
  EXPECT_FALSE(Search({u"ab", u"Haus Boot"}, &without_candidates).completed);
  EXPECT_EQ((std::vector<std::string>{"start"}), without_candidates.events);
}

TEST(PairSearch, PollsEveryThousandAndCompactsAtOneHundredThousand) {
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

std::vector<std::string> LinesOf(const rtl::StringList& list) {
  std::vector<std::string> lines;
  for (int32_t k = 0; k < list.Count(); ++k) lines.push_back(TextToUtf8(list.Get(k)));
  return lines;
}

// The run's search: /A chooses the complete search, /T collects the plain lines as well,
// and an abort comes back as such.
TEST(FindPairs, SwitchesChooseTheLookupAndThePlainLines) {
  rtl::SetCollationLocale("");
  struct Case {
    bool complete_search;
    bool plain_result;
    std::vector<std::string> lines;
    std::vector<std::string> plain;
  } cases[] = {
      {false, false, {"Rabe \t Reba"}, {}},
      {true, false, {"Kater \t Ketar", "Rabe \t Reba"}, {}},
      {false, true, {"Rabe \t Reba"}, {"Rabe\tReba"}},
      {true, true, {"Kater \t Ketar", "Rabe \t Reba"}, {"Kater\tKetar", "Rabe\tReba"}},
  };
  for (const Case& c : cases) {
    rtl::StringList list;
    for (const char16_t* w : {u"Ketar", u"K\u00E4the", u"Kater", u"Rabe", u"Reba"}) list.Add(w);
    RecordingProgress progress;
    const auto found = FindPairs(std::move(list), {c.complete_search, c.plain_result}, progress);
    const std::string label = std::to_string(c.complete_search) + std::to_string(c.plain_result);
    EXPECT_FALSE(found.aborted) << label;
    EXPECT_EQ(5, found.analysed) << label;
    EXPECT_EQ(c.lines, LinesOf(found.result_lines)) << label;
    EXPECT_EQ(c.plain, LinesOf(found.plain_lines)) << label;
  }
  rtl::StringList list;
  list.Add(u"Rabe");
  list.Add(u"Reba");
  RecordingProgress progress;
  progress.abort_at_poll = 0;
  EXPECT_TRUE(FindPairs(std::move(list), {}, progress).aborted);
}

// Records every progress call; the poll numbered `abort_at` (from 0) stops the search.
class TracingProgress : public SearchProgress {
 public:
  explicit TracingProgress(int abort_at = -1) : abort_at_(abort_at) {}
  void Start() override { events.push_back("start"); }
  bool AbortPoll() override {
    const bool stop = polls_++ == abort_at_;
    events.push_back(stop ? "poll: abort" : "poll");
    return stop;
  }
  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    const double percent = qv::ProgressPercent(100, analysed, processed);
    events.push_back("update " + std::to_string(processed) + " " + std::to_string(analysed) + " " +
                     std::to_string(results) + " " +
                     rtl::TextToUtf8(rtl::Format(u"%1.2f%% (%d)", {percent, results})));
  }
  void Complete() override { events.push_back("complete"); }

  std::vector<std::string> events;
  int Polls() const { return polls_; }

 private:
  int abort_at_;
  int polls_ = 0;
};

using SearchFunction = std::function<bool(rtl::StringList&, int32_t&, SearchProgress&)>;

struct Outcome {
  bool completed = false;
  int32_t analysed = -1;
  std::vector<Text> lines;
  std::vector<std::string> events;
  int polls = 0;
  rtl::TextEncoding encoding = rtl::TextEncoding::None;
};

// True when every character of the lines lies below U+0100, as a compact list needs.
bool AllLatin1(const std::vector<Text>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const Text& line) {
    return std::all_of(line.begin(), line.end(), [](char16_t c) { return c < 0x100; });
  });
}

// `compact`: the lines go into a list kept one byte per character, as a loaded Latin-1
// list is (AllLatin1 must hold).
Outcome RunSearch(const SearchFunction& search, const std::vector<Text>& input, int abort_at = -1,
                  bool compact = false) {
  rtl::StringList list;
  if (compact) {
    rtl::Latin1Buffer storage;
    rtl::BulkVector<rtl::StringList::Span> spans;
    for (const Text& line : input) {
      spans.push_back(line.empty() ? rtl::StringList::Span{0, 0}
                                   : rtl::StringList::Span{static_cast<uint32_t>(storage.size()),
                                                           static_cast<uint32_t>(line.size())});
      storage.insert(storage.end(), line.begin(), line.end());
    }
    list.AdoptStorage(std::move(storage));
    list.AddSpans(spans);
  } else {
    for (const Text& line : input) list.Add(line);
  }
  list.SetEncoding(rtl::TextEncoding::Utf16LE);
  TracingProgress progress(abort_at);
  Outcome out;
  out.completed = search(list, out.analysed, progress);
  for (int32_t k = 0; k < list.Count(); ++k) out.lines.emplace_back(list.Get(k));
  out.events = progress.events;
  out.polls = progress.Polls();
  out.encoding = list.Encoding();
  return out;
}

SearchFunction Fast(LookupMode mode) {
  return [mode](rtl::StringList& list, int32_t& analysed, SearchProgress& progress) {
    return SearchPairs(list, analysed, progress, mode);
  };
}
SearchFunction Reference(LookupMode mode) {
  return [mode](rtl::StringList& list, int32_t& analysed, SearchProgress& progress) {
    return ReferenceSearchPairs(list, analysed, progress, mode);
  };
}

const SearchFunction kFast = Fast(LookupMode::kEarlyStop);
const SearchFunction kReference = Reference(LookupMode::kEarlyStop);

std::string Show(const std::vector<Text>& lines) {
  std::string s;
  for (const Text& l : lines) {
    s += '[';
    s += rtl::TextToUtf8(l);
    s += ']';
  }
  return s;
}

// Both searches on the same input must agree in every observable detail.
// Sets the thread count for one scope.
class ThreadCountScope {
 public:
  explicit ThreadCountScope(int count) { rtl::SetThreadCountForTesting(count); }
  ~ThreadCountScope() { rtl::SetThreadCountForTesting(0); }
};

void ExpectSameOutcome(const std::vector<Text>& input, const std::string& what, int abort_at = -1,
                       LookupMode mode = LookupMode::kEarlyStop) {
  // The sort and the index share their work out on the threads; the outcome must be that
  // of one thread exactly.
  const Outcome fast = [&] {
    ThreadCountScope one(1);
    return RunSearch(Fast(mode), input, abort_at);
  }();
  const Outcome several = [&] {
    ThreadCountScope three(3);
    return RunSearch(Fast(mode), input, abort_at);
  }();
  ASSERT_EQ(fast.completed, several.completed) << what;
  ASSERT_EQ(fast.analysed, several.analysed) << what;
  ASSERT_EQ(fast.lines, several.lines) << what << " (three threads)";
  ASSERT_EQ(fast.events, several.events) << what << " (three threads)";
  const Outcome reference = RunSearch(Reference(mode), input, abort_at);
  ASSERT_EQ(reference.completed, fast.completed) << what;
  ASSERT_EQ(reference.analysed, fast.analysed) << what;
  ASSERT_EQ(reference.lines, fast.lines)
      << what << "\nreference " << Show(reference.lines) << "\nfast      " << Show(fast.lines);
  ASSERT_EQ(reference.events, fast.events) << what;
  ASSERT_EQ(rtl::TextEncoding::Utf16LE, fast.encoding) << what;
  // The same lines in a compact list: a unit above U+00FF becomes U+00FF first.
  std::vector<Text> latin1 = input;
  for (Text& line : latin1) {
    for (char16_t& c : line) c = std::min<char16_t>(c, 0xFF);
  }
  ThreadCountScope three(3);
  const Outcome wide = AllLatin1(input) ? several : RunSearch(Fast(mode), latin1, abort_at);
  const Outcome compact = RunSearch(Fast(mode), latin1, abort_at, true);
  ASSERT_EQ(wide.completed, compact.completed) << what << " (compact)";
  ASSERT_EQ(wide.analysed, compact.analysed) << what << " (compact)";
  ASSERT_EQ(wide.lines, compact.lines) << what << " (compact)";
  ASSERT_EQ(wide.events, compact.events) << what << " (compact)";
}

class CollationLocale {
 public:
  explicit CollationLocale(const char* locale) { rtl::SetCollationLocale(locale); }
  ~CollationLocale() { rtl::SetCollationLocale(""); }
};

// The vowel analysis maps case itself for Latin-1; it must agree with the case mapping.
TEST(PairSearch, VowelsAsTheCaseMappingSeesThem) {
  const Text vowels = u"aeiou\u00E4\u00F6\u00FC";
  for (char16_t c = 1; c < 0x250; ++c) {
    const Text word = Text(u"b") + c + u"ro";
    const char16_t lower = rtl::LowerChar(c);
    const bool vowel = vowels.find(lower) != Text::npos;
    EXPECT_EQ(vowel, HasTwoVowels(word)) << static_cast<int>(c);
    VowelPositions positions;
    EXPECT_EQ(vowel && lower != u'o', AnalyseVowels(word, positions)) << static_cast<int>(c);
  }
}

TEST(PairSearch, FastAndPlainSearchGiveTheExpectedLines) {
  struct Case {
    const char* name;
    std::vector<Text> input;
    int32_t analysed;
    std::vector<Text> lines;
  } cases[] = {
      {"empty", {}, 0, {}},
      {"nothing qualifies", {u"ab", u"Haus Boot", u"  ", u"---"}, 0, {}},
      {"swapped word as built", {u"REBA", u"Rabe"}, 2, {u"Rabe \t Reba"}},
      {"second Rabe finds no partner", {u"Rabe", u"Reba", u"Rabe"}, 3, {u"Rabe \t Reba"}},
      {"equal line dropped", {u"Rabe", u"Reba", u"Rabe", u"Reba"}, 4, {u"Rabe \t Reba"}},
      // The quicksort leaves rabe before Rabe, so rabe gives the line.
      {"case variants give one line", {u"Rabe", u"rabe", u"Reba", u"reba"}, 4, {u"rabe \t reba"}},
      {"early stop at K\u00E4the", {u"Kater", u"K\u00E4the", u"Ketar"}, 3, {}},
      {"separators around the word", {u"--Rabe--", u"Reba", u"-ab"}, 3, {u"Rabe \t Reba"}},
      // Collation-equal lines of different lengths (U+0001 is ignored by the collation)
      // are not duplicates.
      {"ignorable character",
       {u"Rabe", u"Reba",
        u"Ra\x01"
        u"be",
        u"Re\x01"
        u"ba"},
       4,
       {u"Rabe \t Reba",
        u"Ra\x01"
        u"be \t Re\x01"
        u"ba"}},
      {"rejected words only count", {u"Banane", u"Haus", u"Bett", u"Ameise"}, 4, {}},
  };
  for (const Case& c : cases) {
    for (const SearchFunction& search : {kFast, kReference}) {
      const Outcome out = RunSearch(search, c.input);
      EXPECT_TRUE(out.completed) << c.name;
      EXPECT_EQ(c.analysed, out.analysed) << c.name;
      EXPECT_EQ(c.lines, out.lines) << c.name << ": " << Show(out.lines);
    }
  }
}

// k written with `digits` consonants: no vowel, and none is a prefix of another.
Text Code(int k, int digits) {
  static const char16_t consonants[] = u"bcdfghklmnprstwz";
  Text t;
  for (int d = 0; d < digits; ++d, k /= 16) t += consonants[k % 16];
  return t;
}

// A list and the lines each lookup mode gives for it: both searches, the fast one and the
// reference, give exactly those, and agree on counts and progress too.
struct ModeCase {
  const char* name;
  std::vector<Text> input;
  std::vector<Text> early_stop;
  std::vector<Text> complete;
};

void ExpectInBothModes(const ModeCase& c) {
  for (const LookupMode mode : {LookupMode::kEarlyStop, LookupMode::kComplete}) {
    const bool complete = mode == LookupMode::kComplete;
    const std::vector<Text>& expected = complete ? c.complete : c.early_stop;
    const std::string what = std::string(c.name) + (complete ? " (complete)" : " (early stop)");
    for (const SearchFunction& search : {Fast(mode), Reference(mode)}) {
      const Outcome out = RunSearch(search, c.input);
      EXPECT_TRUE(out.completed) << what;
      EXPECT_EQ(static_cast<int32_t>(c.input.size()), out.analysed) << what;
      EXPECT_EQ(expected, out.lines) << what << ": " << Show(out.lines);
    }
    ExpectSameOutcome(c.input, what, -1, mode);
  }
}

// Where the default lookup stops early and the complete search goes on to the partner.
TEST(PairSearch, CompleteSearchFindsPartnersBehindTheEarlyStop) {
  // Rabe, then Räder (ä orders above every ASCII letter by the ordinal comparison),
  // then 3000 words with one vowel, then Reba: across three progress points.
  std::vector<Text> far = {u"Reba", u"R\u00E4der", u"Rabe"};
  for (int k = 0; k < 3000; ++k) far.push_back(u"Rad" + Code(k, 3));
  const ModeCase cases[] = {
      {"Kater, K\u00E4the, Ketar", {u"Ketar", u"K\u00E4the", u"Kater"}, {}, {u"Kater \t Ketar"}},
      {"partner far down the list", far, {}, {u"Rabe \t Reba"}},
      {"partner in another case", {u"REBA", u"R\u00E4del", u"Rabe"}, {}, {u"Rabe \t Reba"}},
      // Rabe and RABE both swap to Reba (RABE to REBA, equal by the ordinal comparison):
      // the first of them (the quicksort leaves Rabe first) takes the one partner, the
      // second finds none.
      {"two words, one partner", {u"Reba", u"R\u00E4del", u"RABE", u"Rabe"}, {}, {u"Rabe \t Reba"}},
      // Both pair; the second line differs from the first only in case and is dropped.
      {"two words, two partners",
       {u"Reba", u"R\u00E4del", u"RABE", u"Rabe", u"reba"},
       {},
       {u"Rabe \t Reba"}},
      // The ordinal comparison ties only a-z to A-Z: Ä is no partner for ä.
      {"umlaut in another case", {u"B\u00E4ren", u"BER\u00C4N"}, {}, {}},
      {"both modes agree",
       {u"Rabe", u"Reba", u"B\u00E4ren", u"ber\u00E4n"},
       {u"B\u00E4ren \t Ber\u00E4n", u"Rabe \t Reba"},
       {u"B\u00E4ren \t Ber\u00E4n", u"Rabe \t Reba"}},
  };
  for (const ModeCase& c : cases) ExpectInBothModes(c);
}

// The complete search takes a partner above its word that does not qualify itself: the
// other side of the excluded pairs (bleus for blues, Bau for Bua).
TEST(PairSearch, CompleteSearchTakesPartnersAboveThatDoNotQualify) {
  // Bau, then more than 100000 words without two vowels, then Bua: Bau leaves the walk at
  // the compaction untaken, and Bua finds it in the next pass.
  std::vector<Text> compaction = {u"Bua", u"Bau"};
  for (int k = 0; k < 100500; ++k) compaction.push_back(u"Bcd" + Code(k, 5));
  const ModeCase cases[] = {
      {"bleus, blues", {u"blues", u"bleus"}, {}, {u"blues \t bleus"}},
      {"Bau, Bua", {u"Bua", u"Bau"}, {}, {u"Bua \t Bau"}},
      {"\u00E4u, u\u00E4", {u"Bu\u00E4r", u"B\u00E4ur"}, {}, {u"Bu\u00E4r \t B\u00E4ur"}},
      {"partner in another case", {u"blues", u"BLEUS"}, {}, {u"blues \t bleus"}},
      {"case variants above", {u"blues", u"Bleus", u"BLEUS"}, {}, {u"blues \t bleus"}},
      {"duplicates above", {u"bleus", u"blues", u"bleus"}, {}, {u"blues \t bleus"}},
      // The second blues finds the second bleus; its line equals the first and is dropped.
      {"duplicates above and below",
       {u"blues", u"bleus", u"blues", u"bleus"},
       {},
       {u"blues \t bleus"}},
      {"duplicates below", {u"blues", u"bleus", u"blues"}, {}, {u"blues \t bleus"}},
      // Both words qualify or both do not: neither search pairs them.
      {"ei and ie", {u"Bein", u"Bien"}, {}, {}},
      {"with a pair below",
       {u"Reba", u"blues", u"Rabe", u"bleus"},
       {u"Rabe \t Reba"},
       {u"blues \t bleus", u"Rabe \t Reba"}},
      {"partner above the compaction point", compaction, {}, {u"Bua \t Bau"}},
  };
  for (const ModeCase& c : cases) ExpectInBothModes(c);
}

// The complete search's figure ends at 100 %: one last update when the last poll showed
// less; the default search's figures stay as they were.
TEST(PairSearch, CompleteSearchEndsItsFigureAtAllCandidates) {
  for (const SearchFunction& search :
       {Fast(LookupMode::kComplete), Reference(LookupMode::kComplete)}) {
    const Outcome out = RunSearch(search, {u"Rabe", u"Reba", u"Bcd"});
    ASSERT_EQ(5u, out.events.size());
    EXPECT_EQ("update 0 3 0", out.events[2].substr(0, 12));
    EXPECT_EQ("update 3 3 1", out.events[3].substr(0, 12));
    EXPECT_EQ("complete", out.events[4]);
  }
  const Outcome plain = RunSearch(kFast, {u"Rabe", u"Reba", u"Bcd"});
  EXPECT_EQ(4u, plain.events.size());
}

// Each candidate counts once, also a partner above its word that the walk had counted
// when it passed it; the figure ends at 100,00 % and never goes beyond.
TEST(PairSearch, CompleteSearchCountsEachCandidateOnce) {
  // Sorted: Bau, 997 words without two vowels, Bua (takes Bau above), Rabe (takes Reba
  // ahead), Reba: at index 1000 every candidate has been counted.
  std::vector<Text> input = {u"Reba", u"Rabe", u"Bua", u"Bau"};
  for (int k = 0; k < 997; ++k) input.push_back(u"Bcd" + Code(k, 3));
  const std::string separator = rtl::TextToUtf8(rtl::Format(u"%1.2f", {0.5})).substr(1, 1);
  for (const SearchFunction& search :
       {Fast(LookupMode::kComplete), Reference(LookupMode::kComplete)}) {
    const Outcome out = RunSearch(search, input);
    EXPECT_EQ((std::vector<Text>{u"Bua \t Bau", u"Rabe \t Reba"}), out.lines) << Show(out.lines);
    ASSERT_EQ(6u, out.events.size());
    EXPECT_EQ("update 1001 1001 2 100" + separator + "00% (2)", out.events[4]);
  }
  ExpectSameOutcome(input, "counts", -1, LookupMode::kComplete);
}

TEST(PairSearch, ProgressAtEveryThousandAndAroundTheCompaction) {
  // 101000 candidates without two vowels: polls at 0, 1000, ..., 100000, then the
  // compaction leaves 1000 entries, which get another poll and an update at index 0 only.
  std::vector<Text> input;
  for (int k = 0; k < 101000; ++k) input.push_back(u"Bcd" + Code(k, 5));
  const Outcome out = RunSearch(kFast, input);
  ASSERT_EQ(205u, out.events.size());
  const std::string separator = rtl::TextToUtf8(rtl::Format(u"%1.2f", {0.5})).substr(1, 1);
  EXPECT_EQ("update 0 101000 0 0" + separator + "00% (0)", out.events[2]);
  EXPECT_EQ("update 1000 101000 0 0" + separator + "99% (0)", out.events[4]);
  EXPECT_EQ("poll", out.events[201]);  // index 100000: poll, then compaction
  EXPECT_EQ("poll", out.events[202]);  // index 0 of the compacted list
  EXPECT_EQ("update 100000 101000 0 99" + separator + "01% (0)", out.events[203]);
  EXPECT_EQ("complete", out.events[204]);
  ExpectSameOutcome(input, "compaction");
}

// The lines are taken in blocks of 65536 on the threads: lines that are no candidates
// fall in every block, a different number in each, and the partners of many words lie
// in other blocks.
TEST(PairSearch, LinesThatAreNoCandidatesInEveryExtractionBlock) {
  std::vector<Text> input;
  int32_t candidates = 0;
  for (int k = 0; k < 100000; ++k) {
    const Text stem = u"Pr" + Code(k % 40000, 4);
    input.push_back(k % 2 == 0 ? stem + u"abxe" : stem + u"ebxa");
    ++candidates;
    if (k % (3 + k / 20000) == 0) input.push_back(u"Rabe Reba");
    if (k % 11 == 0) input.push_back(u"ab");
    if (k % 13 == 0) {
      input.push_back(u"  -" + stem + u"ebxa_ ");
      ++candidates;
    }
  }
  const Outcome out = RunSearch(kFast, input);
  EXPECT_TRUE(out.completed);
  EXPECT_EQ(candidates, out.analysed);
  EXPECT_FALSE(out.lines.empty());
  ExpectSameOutcome(input, "blocks");
}

TEST(PairSearch, AbortStopsAtThePollAndKeepsTheLinesSoFar) {
  std::vector<Text> input;
  for (int k = 0; k < 3000; ++k) {
    input.push_back(u"Pr" + Code(k, 3) + u"abxe");
    input.push_back(u"Pr" + Code(k, 3) + u"ebxa");
  }
  const Outcome out = RunSearch(kFast, input, 3);
  EXPECT_FALSE(out.completed);
  EXPECT_EQ("poll: abort", out.events.back());
  EXPECT_EQ(6000, out.analysed);
  EXPECT_EQ(1500u, out.lines.size());  // pairs of the first 3000 entries
  for (int abort_at : {0, 1, 3, 5}) ExpectSameOutcome(input, "abort", abort_at);
}

// Random lists with what makes the search hard: umlauts that stop lookups early, case
// variants, duplicates, apostrophes, surrogate pairs and lone surrogates, separators.
class ListMaker {
 public:
  // With `side_by_side`, half of the new words have their two vowels side by side, as an
  // excluded pair (au, äu, eu, ei, ie) or the other way round, and the partners of words
  // that do not qualify are made too (Haus and Huas).
  explicit ListMaker(uint64_t seed, bool side_by_side = false)
      : random_(seed), side_by_side_(side_by_side) {}

  std::vector<Text> Lines(int count) {
    std::vector<Text> lines;
    std::vector<Text> words;
    while (static_cast<int>(lines.size()) < count) {
      Text word;
      const uint32_t kind = Pick(100);
      if (kind < 35 || words.empty()) {
        word = side_by_side_ && Pick(2) ? SideBySideWord() : TwoVowelWord();
      } else if (kind < 55) {
        word = Partner(words[Pick(static_cast<uint32_t>(words.size()))]);
      } else if (kind < 65) {
        word = CaseVariant(words[Pick(static_cast<uint32_t>(words.size()))]);
      } else if (kind < 72) {
        word = words[Pick(static_cast<uint32_t>(words.size()))];
      } else if (kind < 82) {
        word = UmlautNeighbour(words[Pick(static_cast<uint32_t>(words.size()))]);
      } else {
        lines.push_back(Junk());
        continue;
      }
      if (word.empty()) continue;
      words.push_back(word);
      lines.push_back(Decorate(word));
    }
    return lines;
  }

 private:
  uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

  Text Consonants(int max) {
    static const std::vector<Text> pieces = {
        u"b", u"c", u"d", u"f", u"g", u"h",      u"k",  u"l",          u"m",      u"n", u"r",
        u"s", u"t", u"w", u"z", u"'", u"\u00DF", u"ss", u"\U0001D400", u"\u00E9", u"y"};
    Text t;
    const int n = static_cast<int>(Pick(static_cast<uint32_t>(max) + 1));
    for (int k = 0; k < n; ++k) t += pieces[Pick(static_cast<uint32_t>(pieces.size()))];
    return t;
  }

  char16_t Vowel() {
    static const char16_t vowels[] = u"aeiou\u00E4\u00F6\u00FCaeiou";
    return vowels[Pick(13)];
  }

  Text Cased(Text t) {
    const uint32_t how = Pick(10);
    if (how < 5 && !t.empty()) t[0] = rtl::UpperChar(t[0]);
    if (how == 5) t = rtl::UpperCase(t);
    return t;
  }

  Text TwoVowelWord() {
    Text t = Consonants(2);
    t += Vowel();
    t += Consonants(3);
    if (Pick(8) == 0) t += Vowel();  // may give an excluded pair or a third vowel
    t += Vowel();
    t += Consonants(2);
    return Cased(t);
  }

  Text SideBySideWord() {
    static const char16_t* const pairs[] = {u"au", u"\u00E4u", u"eu", u"ei", u"ie",
                                            u"ua", u"u\u00E4", u"ue", u"Au", u"UE"};
    return Cased(Consonants(2) + pairs[Pick(10)] + Consonants(2));
  }

  Text Partner(const Text& word) {
    VowelPositions positions;
    if (!AnalyseVowels(word, positions)) {
      if (!side_by_side_ || !HasTwoVowels(word)) return TwoVowelWord();
      // The swap of a word that does not qualify: its two vowels, wherever they are.
      static const Text vowels = u"aeiou\u00E4\u00F6\u00FC";
      for (size_t k = 0; k < word.size(); ++k) {
        if (vowels.find(rtl::LowerChar(word[k])) == Text::npos) continue;
        (positions.first < 0 ? positions.first : positions.second) = static_cast<int32_t>(k);
      }
    }
    return Pick(3) == 0 ? CaseVariant(SwapVowels(word, positions)) : SwapVowels(word, positions);
  }

  Text CaseVariant(Text t) {
    for (char16_t& c : t) {
      if (Pick(3) == 0) c = Pick(2) ? rtl::UpperChar(c) : rtl::LowerChar(c);
    }
    return t;
  }

  // Shares the start of the word and has an umlaut where the word has its first vowel,
  // so that it sorts between the word and its partner (Kater, Käthe, Ketar).
  Text UmlautNeighbour(const Text& word) {
    VowelPositions positions;
    if (!AnalyseVowels(word, positions)) return TwoVowelWord();
    Text t = word.substr(0, static_cast<size_t>(positions.first));
    static const char16_t umlauts[] = u"\u00E4\u00F6\u00FC\u00C4";
    t += umlauts[Pick(4)];
    t += Consonants(3);
    t += Vowel();
    return t;
  }

  Text Junk() {
    switch (Pick(9)) {
      case 0:
        return u"";
      case 1:
        return u"ab";
      case 2:
        return u"-" + Consonants(2) + Vowel();
      case 3:
        return TwoVowelWord() + u" " + TwoVowelWord();
      case 4:
        return TwoVowelWord() + u"\t" + Consonants(3);
      case 5:
        return Cased(Consonants(5));
      case 6:
        return Cased(Consonants(1) + Vowel() + Consonants(1) + Vowel() + Consonants(1) + Vowel());
      case 7:
        return Cased(u"b\xD800" + Consonants(1) + Vowel() + u"l" + Vowel());
      default:
        return u"_ _";
    }
  }

  Text Decorate(const Text& word) {
    switch (Pick(12)) {
      case 0:
        return u"  " + word + u"\t";
      case 1:
        return u"--" + word + u"--";
      case 2:
        return u"_" + word;
      default:
        return word;
    }
  }

  std::mt19937_64 random_;
  bool side_by_side_;
};

// 600 random lists of up to about 4000 lines under three collations, each also aborted
// once when it is long enough, searched in `mode` by both searches.
void ExpectRandomListsMatch(LookupMode mode, bool side_by_side = false) {
  const char* locales[] = {"", "de", "sv"};
  for (int round = 0; round < 600; ++round) {
    CollationLocale locale(locales[round % 3]);
    ListMaker maker(static_cast<uint64_t>(round), side_by_side);
    const int count = round % 20 == 19 ? 1000 + round * 5 : round % 80;
    const std::vector<Text> input = maker.Lines(count);
    const std::string what =
        "round " + std::to_string(round) + " locale '" + locales[round % 3] + "'";
    ExpectSameOutcome(input, what, -1, mode);
    if (count > 1000) ExpectSameOutcome(input, what + " abort", round % 4, mode);
  }
}

TEST(PairSearchProperty, SmallAndMediumRandomListsMatchThePlainSearch) {
  ExpectRandomListsMatch(LookupMode::kEarlyStop);
}

// Families of words under their own consonant prefix, so that the plain search stays quick
// on large lists: pairs, umlaut neighbours that stop the lookup, case variants, duplicates
// and words without two vowels. Words that begin with B and a vowel have their partners
// far ahead, across progress and compaction points, unless an umlaut word stops them.
// With `few_lookups` most words without a partner have fewer than two vowels, so that the
// plain scan without early stop, which reads the whole list for each word that qualifies,
// stays quick. With `side_by_side` some families hold the two sides of an excluded pair
// (Baut and Buat: only the second qualifies, its partner sorts above it), and words
// beginning with Bau have such partners beginning with Bua far ahead, across compactions.
std::vector<Text> FamilyList(uint64_t seed, int candidates, bool few_lookups = false,
                             bool side_by_side = false) {
  std::mt19937_64 random(seed);
  const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  static const char16_t consonants[] = u"bcdfghklmnprstwz";
  static const char16_t vowels[] = u"aeiou";
  std::vector<Text> lines = {u"B\u00E4rtz", u"B\u00F6stz"};
  for (int k = 0; k < 60; ++k) {
    const char16_t first = vowels[pick(5)];
    const char16_t second = vowels[pick(5)];
    if (first == second) continue;
    const Text middle = Code(k, 2);
    lines.push_back(Text(u"B") + first + middle + second);
    lines.push_back(Text(u"B") + second + middle + first);
  }
  if (side_by_side) {
    static const char16_t* const pairs[][2] = {
        {u"au", u"ua"}, {u"eu", u"ue"}, {u"\u00E4u", u"u\u00E4"}, {u"ei", u"ie"}};
    for (int k = 0; k < 40; ++k) {
      const auto& pair = pairs[pick(4)];
      lines.push_back(Text(u"B") + pair[0] + Code(k, 2));
      lines.push_back(Text(u"B") + pair[1] + Code(k, 2));
    }
  }
  for (uint32_t family = 1; static_cast<int>(lines.size()) < candidates; ++family) {
    Text prefix = pick(2) ? u"B" : u"b";
    for (uint32_t v = family; v > 0; v /= 16) prefix += consonants[v % 16];
    const uint32_t members = pick(12);
    for (uint32_t m = 0; m < members; ++m) {
      const Text middle = Code(static_cast<int>(random() % 100000), 1 + static_cast<int>(pick(6)));
      // Few pairs: the plain search tests each result line against all earlier ones.
      const uint32_t kind = pick(300);
      if (side_by_side && kind < 8) {
        static const char16_t* const pairs[][2] = {
            {u"au", u"UA"}, {u"eu", u"ue"}, {u"\u00E4u", u"u\u00E4"}, {u"ie", u"ei"}};
        const auto& pair = pairs[kind % 4];
        lines.push_back(prefix + pair[0] + middle);
        if (kind < 6) lines.push_back(prefix + pair[0] + middle);  // a duplicate above
        lines.push_back(prefix + pair[1] + middle);
        continue;
      }
      switch (kind) {
        case 0:
          lines.push_back(prefix + u"a" + middle + u"e");
          lines.push_back((pick(4) ? prefix : rtl::UpperCase(prefix)) + u"e" + middle + u"a");
          break;
        case 1:
          lines.push_back(prefix + u"o" + middle + u"i");
          lines.push_back(prefix + u"\u00E4" + middle);  // sorts between, stops the lookup
          lines.push_back(prefix + u"i" + middle + u"o");
          break;
        case 2:
          lines.push_back(prefix + u"a" + middle + u"e");
          lines.push_back(prefix + u"a" + middle + u"e");
          lines.push_back(prefix + u"e" + middle + u"a");
          break;
        case 3:
          lines.push_back(prefix + u"\u00F6" + middle + u"a");
          lines.push_back(prefix + u"a" + middle + u"\u00F6");
          break;
        default:
          switch (few_lookups && pick(40) != 0 ? pick(3) : pick(4)) {
            case 0:
              lines.push_back(prefix + middle);
              break;
            case 1:
              lines.push_back(prefix + u"u" + middle);
              break;
            case 2:
              lines.push_back(prefix + u"a" + middle + u"i" + middle + u"o");
              break;
            default:
              lines.push_back(prefix + u"e" + middle + u"i");
              break;  // no partner
          }
          break;
      }
    }
  }
  std::shuffle(lines.begin(), lines.end(), random);
  return lines;
}

// The result lines whose swapped word does not qualify itself: the pairs whose partner
// the complete search can only find above the word.
int PartnersThatDoNotQualify(const std::vector<Text>& lines) {
  int count = 0;
  for (const Text& line : lines) {
    VowelPositions positions;
    if (!AnalyseVowels(line.substr(line.find(u" \t ") + 3), positions)) ++count;
  }
  return count;
}

TEST(PairSearchProperty, CompleteSearchMatchesThePlainScanWithoutEarlyStop) {
  ExpectRandomListsMatch(LookupMode::kComplete);
  ExpectRandomListsMatch(LookupMode::kComplete, true);
  // The random lists with side-by-side vowels do give such pairs.
  int side_by_side_pairs = 0;
  for (int round = 0; round < 600; round += 20) {
    ListMaker maker(static_cast<uint64_t>(round), true);
    const std::vector<Text> input = maker.Lines(round % 80 + 20);
    side_by_side_pairs +=
        PartnersThatDoNotQualify(RunSearch(Fast(LookupMode::kComplete), input).lines);
  }
  EXPECT_GT(side_by_side_pairs, 10);

  struct Case {
    uint64_t seed;
    int candidates;
    int abort_at;
    bool side_by_side;
  } cases[] = {{1, 100500, -1, false},
               {3, 210000, -1, false},
               {4, 230000, 150, false},
               {6, 150000, -1, true},
               {7, 230000, 180, true}};
  for (const Case& c : cases) {
    const std::vector<Text> input = FamilyList(c.seed, c.candidates, true, c.side_by_side);
    const std::string what = "seed " + std::to_string(c.seed) + " size " +
                             std::to_string(c.candidates) + (c.side_by_side ? " side by side" : "");
    ExpectSameOutcome(input, what, c.abort_at, LookupMode::kComplete);
    // The lists hold partners behind umlaut words, which only the complete search finds,
    // and with side-by-side vowels partners above that do not qualify.
    const Outcome complete = RunSearch(Fast(LookupMode::kComplete), input, c.abort_at);
    EXPECT_GT(complete.lines.size(), RunSearch(kFast, input, c.abort_at).lines.size()) << what;
    if (c.side_by_side) {
      EXPECT_GT(PartnersThatDoNotQualify(complete.lines), 10) << what;
    }
  }
}

TEST(PairSearchProperty, LargeListsWithCompactionsMatchThePlainSearch) {
  struct Case {
    uint64_t seed;
    int candidates;
    int abort_at;
  } cases[] = {{1, 100500, -1}, {2, 130000, -1}, {3, 210000, -1}, {4, 230000, 150}};
  for (const Case& c : cases) {
    ExpectSameOutcome(FamilyList(c.seed, c.candidates),
                      "seed " + std::to_string(c.seed) + " size " + std::to_string(c.candidates),
                      c.abort_at);
  }
}

// With a list for plain lines the search keeps, beside each result line and in its order,
// the word, a TAB and the partner entry as the list holds it (its case, not the swapped
// word's); the result lines themselves stay exactly as without it.
TEST(PairSearch, PlainLinesNameThePartnerAsTheListHoldsIt) {
  struct Case {
    LookupMode mode;
    std::vector<Text> input;
    std::vector<Text> plain;
  } cases[] = {
      {LookupMode::kEarlyStop,
       {u"Tuba", u"REBA", u"Mantel", u" Rabe ", u"--mental", u"Tabu", u"Haus"},
       {u"Mantel\tmental", u"Rabe\tREBA", u"Tabu\tTuba"}},
      {LookupMode::kEarlyStop, {u"Ketar", u"K\u00E4the", u"Kater"}, {}},
      {LookupMode::kComplete, {u"Ketar", u"K\u00E4the", u"Kater"}, {u"Kater\tKetar"}},
      {LookupMode::kEarlyStop, {u"Rabe", u"Rabe", u"Reba"}, {u"Rabe\tReba"}},
      {LookupMode::kEarlyStop, {u"\u00D6le", u"EL\u00F6"}, {u"EL\u00F6\t\u00D6le"}},
  };
  for (const Case& c : cases) {
    const std::string what = Show(c.input);
    rtl::StringList plain;
    const Outcome with_plain = RunSearch(
        [&](rtl::StringList& list, int32_t& analysed, SearchProgress& progress) {
          return SearchPairs(list, analysed, progress, SearchRequest(c.mode, &plain));
        },
        c.input);
    std::vector<Text> plain_lines;
    for (int32_t k = 0; k < plain.Count(); ++k) plain_lines.emplace_back(plain.Get(k));
    EXPECT_EQ(c.plain, plain_lines) << what << " " << Show(plain_lines);
    EXPECT_EQ(RunSearch(Fast(c.mode), c.input).lines, with_plain.lines) << what;
  }
}

TEST(PairSearchProperty, PlainLinesMatchTheResultLinesOnLargeLists) {
  const std::vector<Text> input = FamilyList(5, 30000);
  for (const LookupMode mode : {LookupMode::kEarlyStop, LookupMode::kComplete}) {
    rtl::StringList plain;
    const Outcome with_plain = RunSearch(
        [&](rtl::StringList& list, int32_t& analysed, SearchProgress& progress) {
          return SearchPairs(list, analysed, progress, SearchRequest(mode, &plain));
        },
        input);
    const Outcome without = RunSearch(Fast(mode), input);
    ASSERT_EQ(without.lines, with_plain.lines);
    ASSERT_EQ(without.lines.size(), static_cast<size_t>(plain.Count()));
    ASSERT_GT(plain.Count(), 10);
    for (int32_t k = 0; k < plain.Count(); ++k) {
      const Text line = without.lines[static_cast<size_t>(k)];
      const TextView entry = plain.Get(k);
      const size_t tab = entry.find(u'\t');
      ASSERT_NE(TextView::npos, tab) << TextToUtf8(entry);
      const TextView word = entry.substr(0, tab);
      const TextView partner = entry.substr(tab + 1);
      // The result line is "word \t swapped"; the partner is a list word equal to the
      // swapped word by the lookup's ordinal comparison.
      EXPECT_EQ(Text(word) + u" \t ", line.substr(0, word.size() + 3)) << TextToUtf8(entry);
      const TextView swapped = TextView(line).substr(word.size() + 3);
      EXPECT_EQ(0, rtl::OrdinalCompare(swapped, partner)) << TextToUtf8(entry);
      EXPECT_NE(input.end(), std::find(input.begin(), input.end(), Text(partner)))
          << TextToUtf8(entry);
    }
  }
}

}  // namespace
}  // namespace lautdreher
