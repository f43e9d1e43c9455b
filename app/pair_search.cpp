#include "app/pair_search.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/ordinal_index.h"
#include "app/rank_tree.h"
#include "lib/qv_utils.h"
#include "rtl/text/collation.h"
#include "rtl/text/format.h"
#include "rtl/threads/threads.h"

namespace lautdreher {

using rtl::Text;
using rtl::TextView;

namespace {

constexpr int32_t kMinLineLength = 3;
constexpr int32_t kPollPeriod = 1000;
constexpr int32_t kCompactionIndex = 100000;
// Lines taken between two calls of the progress's Preparing, a block of the extraction.
constexpr int32_t kPreparingPeriod = 1 << 16;

template <class Unit>
bool IsSeparator(Unit c) {
  return c <= u'_' && (c == u'\t' || c == u' ' || c == u'-' || c == u'_');
}

constexpr bool IsVowel(char16_t c) {
  switch (c) {
    case u'a':
    case u'e':
    case u'i':
    case u'o':
    case u'u':
    case u'\u00E4':
    case u'\u00F6':
    case u'\u00FC':
      return true;
    default:
      return false;
  }
}

// The lower-case mapping, with Latin-1 (where the simple mapping is A-Z and U+00C0 to
// U+00DE except U+00D7, each to the unit 0x20 above) done here.
constexpr char16_t LowerLatin1(char16_t c) {
  const bool upper = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
  return upper ? static_cast<char16_t>(c + 0x20) : c;
}

char16_t Lower(char16_t c) { return c < 0x100 ? LowerLatin1(c) : rtl::LowerChar(c); }

constexpr auto kLatin1Vowels = [] {
  std::array<uint8_t, 0x100> vowels{};
  for (char16_t c = 0; c < 0x100; ++c) vowels[c] = IsVowel(LowerLatin1(c)) ? 1 : 0;
  return vowels;
}();

// 1 when the lower case of the unit is a vowel.
int VowelUnit(char16_t c) { return c < 0x100 ? kLatin1Vowels[c] : IsVowel(rtl::LowerChar(c)); }

bool IsExcludedPair(char16_t cur, char16_t next) {
  return (next == u'u' && (cur == u'a' || cur == u'\u00E4' || cur == u'e')) ||
         (cur == u'e' && next == u'i') || (cur == u'i' && next == u'e');
}

}  // namespace

namespace {

template <class View>
bool ExtractWord(View line, View& word) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && line[begin] <= u' ') ++begin;
  while (end > begin && line[end - 1] <= u' ') --end;
  if (static_cast<int64_t>(end - begin) < kMinLineLength) return false;
  // Exactly one word: separators, the word, and nothing but separators after it.
  size_t k = begin;
  while (k < end && IsSeparator(line[k])) ++k;
  if (k == end) return false;
  const size_t start = k;
  while (k < end && !IsSeparator(line[k])) ++k;
  const size_t stop = k;
  while (k < end && IsSeparator(line[k])) ++k;
  if (k != end) return false;
  word = line.substr(start, stop - start);
  return true;
}

}  // namespace

bool ExtractCandidate(TextView line, TextView& word) { return ExtractWord(line, word); }

bool ExtractCandidate(rtl::Latin1View line, rtl::Latin1View& word) {
  return ExtractWord(line, word);
}

bool HasTwoVowels(TextView word) {
  int vowels = 0;
  size_t k = 0;
  for (; k < word.size() && word[k] < 0x100; ++k) vowels += kLatin1Vowels[word[k]];
  for (; k < word.size(); ++k) vowels += VowelUnit(word[k]);
  return vowels == 2;
}

bool AnalyseVowels(TextView word, VowelPositions& positions) {
  // Every word that is not rejected holds exactly two vowels: count them first, cheaply.
  if (!HasTwoVowels(word)) return false;
  int32_t first = -1;
  int32_t second = -1;
  char16_t first_vowel = 0;
  for (size_t pos = 0; pos < word.size(); ++pos) {
    if (VowelUnit(word[pos]) == 0) continue;
    const char16_t cur = Lower(word[pos]);
    const char16_t next = pos + 1 < word.size() ? Lower(word[pos + 1]) : u' ';
    if (next != u' ' && IsExcludedPair(cur, next)) return false;
    if (first < 0) {
      first = static_cast<int32_t>(pos);
      first_vowel = cur;
    } else if (second < 0) {
      if (first_vowel == cur) return false;  // a repeated vowel
      second = static_cast<int32_t>(pos);
    } else {
      return false;  // a third vowel
    }
  }
  if (second < 0) return false;
  positions.first = first;
  positions.second = second;
  return true;
}

void SwapVowels(TextView word, VowelPositions positions, Text& swapped) {
  swapped.assign(word);
  const auto first = static_cast<size_t>(positions.first);
  const auto second = static_cast<size_t>(positions.second);
  const auto moved = [](char16_t vowel, char16_t place) {
    return qv::IsUpperLetter(place) ? rtl::UpperChar(vowel) : rtl::LowerChar(vowel);
  };
  swapped[first] = moved(word[second], word[first]);
  swapped[second] = moved(word[first], word[second]);
}

Text SwapVowels(TextView word, VowelPositions positions) {
  Text swapped;
  SwapVowels(word, positions, swapped);
  return swapped;
}

Text ResultLine(TextView word, TextView swapped) {
  return rtl::Format(u"%s \t %s", {Text(word), Text(swapped)});
}

namespace {

// Rank values of taken list positions. A partner taken ahead of the loop position since
// the last compaction is still an entry of the list (the loop index passes over it); an
// entry behind the loop position, or one dropped by a compaction, is not.
constexpr int32_t kDropped = -1;
constexpr int32_t kMarked = -2;

// The result lines gathered so far, as index-of sees them: a line counts as present when
// one of the same length compares equal by collation, that is, has the same sort key.
class ResultLines {
 public:
  // True when no such line was there yet.
  bool Insert(TextView line) {
    // The length is part of the key on purpose: a collation-equal line of another length
    // is not a duplicate, exactly as for index-of.
    const auto length = static_cast<uint32_t>(line.size());
    key_.assign(reinterpret_cast<const char*>(&length), sizeof length);
    rtl::AppendSortKey(line, key_);
    return seen_.insert(key_).second;
  }

 private:
  std::string key_;
  std::unordered_set<std::string> seen_;
};

// The candidate list during the main loop, addressed by the loop index as the plain
// search sees it: compaction drops the entries behind the loop position and the taken
// ones ahead of it, and restarts the index at 0. The entries never move; the loop index
// is mapped to the list position `Position()`. An entry that the loop passes without
// taking it (the complete search's words that do not qualify) keeps its rank, so that a
// later word can still take it as partner, but leaves the loop all the same.
class CandidateLoop {
 public:
  explicit CandidateLoop(RankTree& tree)
      : tree_(tree), count_(tree.Count()), ahead_(tree.Count()) {}

  int32_t Index() const { return index_; }
  int32_t Count() const { return count_; }
  int32_t Position() const { return position_; }

  void Next() {
    ++index_;
    do {
      ++position_;
    } while (position_ < tree_.Count() && tree_.Rank(position_) == kDropped);
  }

  // The entries from the loop position on that are not taken stay, in order.
  void Compact() {
    for (const int32_t p : marked_partners_) tree_.SetRank(p, kDropped);
    marked_partners_.clear();
    while (position_ < tree_.Count() && tree_.Rank(position_) < 0) ++position_;
    count_ = ahead_;
    index_ = 0;
  }

  void TakeCurrent() {
    tree_.SetRank(position_, kDropped);
    --ahead_;
  }

  // The current entry stays untaken and findable.
  void PassCurrent() { --ahead_; }

  // True when the partner lay ahead of the loop position, so that the loop had not yet
  // passed it.
  bool TakePartner(int32_t position) {
    if (position < position_) {
      tree_.SetRank(position, kDropped);
      return false;
    }
    tree_.SetRank(position, kMarked);
    marked_partners_.push_back(position);
    --ahead_;
    return true;
  }

 private:
  RankTree& tree_;
  int32_t count_;
  int32_t ahead_;  // the untaken entries from the loop position on
  int32_t index_ = 0;
  int32_t position_ = 0;
  std::vector<int32_t> marked_partners_;
};

// For the complete search: the findable positions of each rank chained in list order,
// and for each rank the first of them that may still be untaken. An entry once taken is
// never given back, so a rank's first position only moves forward: all lookups together
// walk each chain once.
class EqualRankChains {
 public:
  EqualRankChains(const RankTree& tree, const OrdinalIndex& ordinal)
      : next_(static_cast<size_t>(tree.Count()), -1) {
    int32_t ranks = 0;
    for (int32_t p = 0; p < tree.Count(); ++p) ranks = std::max(ranks, tree.Rank(p) + 1);
    first_.assign(static_cast<size_t>(ranks), -1);
    for (int32_t p = tree.Count() - 1; p >= 0; --p) {
      if (!ordinal.Findable(p)) continue;
      int32_t& first = first_[static_cast<size_t>(tree.Rank(p))];
      next_[static_cast<size_t>(p)] = first;
      first = p;
    }
  }

  // The first untaken position anywhere in the list whose rank is `rank`, or -1.
  int32_t FirstEqual(const RankTree& tree, int32_t rank) {
    int32_t& first = first_[static_cast<size_t>(rank)];
    while (first >= 0 && tree.Rank(first) < 0) first = next_[static_cast<size_t>(first)];
    return first;
  }

 private:
  std::vector<int32_t> next_;   // the next position of the same rank, or -1
  std::vector<int32_t> first_;  // by rank
};

// Raised on the main thread when the progress's Preparing asks to stop: it ends the
// threads' work of the step in hand and is caught where the search returns.
struct PreparationStopped {};

// The candidates of the loaded lines, in list order: each candidate is a part of its line,
// so no word is copied. The lines are taken in blocks on all threads; a block's candidates
// go to its first entries, in order, and the blocks are then moved together.
void ExtractCandidates(rtl::StringList& candidates, const std::function<void()>& preparing) {
  int32_t count = 0;
  rtl::RunPiecewise(
      static_cast<size_t>(candidates.Count()), rtl::PieceCut{kPreparingPeriod},
      [&candidates](const rtl::Piece& piece) {
        const auto first = static_cast<int32_t>(piece.begin);
        const auto last = static_cast<int32_t>(piece.end);
        int32_t next = first;
        if (candidates.IsCompact()) {
          rtl::Latin1View word;
          for (int32_t k = first; k < last; ++k) {
            if (ExtractCandidate(candidates.GetCompact(k), word)) candidates.Put(next++, word);
          }
        } else {
          TextView word;
          for (int32_t k = first; k < last; ++k) {
            if (ExtractCandidate(candidates.Get(k), word)) candidates.Put(next++, word);
          }
        }
        return next - first;
      },
      [&](const rtl::Piece& piece, int32_t kept) {
        const auto first = static_cast<int32_t>(piece.begin);
        if (first != count) candidates.MoveEntries(first, count, kept);
        count += kept;
      },
      preparing);
  candidates.Truncate(count);
}

// Sorts the candidates and lays them out one after the other, since every later pass
// reads them in this order; the loaded lines are freed. The words first close up in the
// loaded text, which gives back the line ends and the lines that are no candidates before
// the sort takes its memory.
void SortAndPack(rtl::StringList& candidates, const std::function<void()>& preparing) {
  candidates.CloseGaps(preparing);
  candidates.Sort(preparing);
  candidates.Pack(preparing);
}

// The main loop over the sorted candidates: the result lines go to `word_list`. False
// when the progress's poll asked to stop.
bool SearchSortedCandidates(const rtl::StringList& candidates, rtl::StringList& word_list,
                            int32_t analysed, SearchProgress& progress,
                            const SearchRequest& request, const std::function<void()>& preparing) {
  // Only a word with exactly two vowels can equal a swapped word by the ordinal
  // comparison, which ties only a-z to A-Z and so keeps every vowel a vowel. The
  // vowel analysis accepts only such words too, so the index's count serves it.
  OrdinalIndex ordinal(candidates, HasTwoVowels, preparing);
  RankTree tree(ordinal.TakeRanks());
  std::optional<EqualRankChains> chains;
  if (request.lookup == LookupMode::kComplete) chains.emplace(tree, ordinal);
  preparing();
  CandidateLoop loop(tree);
  ResultLines results;
  int32_t processed = 0;
  int32_t shown = -1;  // the processed count of the last figure
  VowelPositions positions;
  Text swapped;
  Text current_scratch;  // the entries of a compact list, widened
  Text partner_scratch;
  while (loop.Index() < loop.Count()) {
    const int32_t i = loop.Index();
    if (i % kPollPeriod == 0 && progress.AbortPoll()) return false;
    if (i > 0 && i % kCompactionIndex == 0) {
      loop.Compact();
      continue;
    }
    if (i % kPollPeriod == 0) {
      progress.Update(processed, analysed, word_list.Count());
      shown = processed;
    }

    const int32_t position = loop.Position();
    if (tree.Rank(position) < 0) {  // a partner taken earlier
      loop.Next();
      continue;
    }
    const TextView current = candidates.Get(position, current_scratch);
    if (!ordinal.Findable(position) || !AnalyseVowels(current, positions)) {
      // The complete search leaves a word that does not qualify for a later word to
      // take as partner: it may be the swapped form of one (bleus for blues).
      if (chains) {
        loop.PassCurrent();
      } else {
        loop.TakeCurrent();
      }
      ++processed;
      loop.Next();
      continue;
    }
    SwapVowels(current, positions, swapped);
    // The default lookup stops at the first untaken entry after the current one that
    // does not compare less than the swapped word by the ordinal comparison, and finds
    // a partner only when that entry is equal to it. On a list sorted by collation this
    // misses partners behind an entry such as Käthe (Kater, Käthe, Ketar): deliberate.
    // The complete search takes the first untaken equal entry wherever it is, above the
    // current one as well as below.
    loop.TakeCurrent();
    ++processed;
    int32_t partner = -1;
    const int32_t rank = ordinal.RankOf(swapped);
    if (rank >= 0 && chains) {
      partner = chains->FirstEqual(tree, rank);
    } else if (rank >= 0) {
      const int32_t stop = tree.FirstAtLeast(position + 1, rank);
      if (stop >= 0 && tree.Rank(stop) == rank) partner = stop;
    }
    if (partner >= 0) {
      Text line = ResultLine(current, swapped);
      if (results.Insert(line)) {
        word_list.Add(line);
        if (request.plain_lines) {
          request.plain_lines->Add(Text(current) + u'\t' +
                                   Text(candidates.Get(partner, partner_scratch)));
        }
      }
      // Each candidate counts once: a partner the loop has passed already was counted.
      if (loop.TakePartner(partner)) ++processed;
    }
    loop.Next();
  }
  // The complete search counts every candidate once: its figure ends at 100 %.
  if (chains && processed > 0 && processed != shown) {
    progress.Update(processed, analysed, word_list.Count());
  }
  return true;
}

}  // namespace

bool SearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress,
                 const SearchRequest& request) {
  progress.Start();
  const std::function<void()> preparing = [&progress] {
    if (progress.Preparing()) throw PreparationStopped();
  };
  try {
    // The candidates take over the loaded lines. The word list keeps its encoding and
    // receives the result lines.
    rtl::StringList candidates;
    std::swap(candidates, word_list);
    word_list.SetEncoding(candidates.Encoding());
    ExtractCandidates(candidates, preparing);
    preparing();
    SortAndPack(candidates, preparing);
    preparing();  // also the poll of a list without candidates
    analysed = candidates.Count();
    if (!SearchSortedCandidates(candidates, word_list, analysed, progress, request, preparing)) {
      return false;
    }
  } catch (const PreparationStopped&) {
    return false;
  }
  progress.Complete();
  return true;
}

SearchOutcome FindPairs(rtl::StringList word_list, const SearchOptions& options,
                        SearchProgress& progress) {
  SearchOutcome outcome;
  outcome.result_lines = std::move(word_list);
  const SearchRequest request(
      options.complete_search ? LookupMode::kComplete : LookupMode::kEarlyStop,
      options.plain_result ? &outcome.plain_lines : nullptr);
  outcome.aborted = !SearchPairs(outcome.result_lines, outcome.analysed, progress, request);
  return outcome;
}

}  // namespace lautdreher
