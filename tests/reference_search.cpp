#include "tests/reference_search.h"

#include <memory>
#include <utility>
#include <vector>

#include "rtl/text/text.h"

namespace lautdreher {

using rtl::Text;
using rtl::TextView;

namespace {

constexpr int32_t kPollPeriod = 1000;
constexpr int32_t kCompactionIndex = 100000;

bool EarlyStopSearch(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress) {
  progress.Start();
  auto candidates = std::make_unique<rtl::StringList>();
  TextView word;
  for (int32_t k = 0; k < word_list.Count(); ++k) {
    if (ExtractCandidate(word_list.Get(k), word)) candidates->Add(Text(word));
  }
  candidates->Sort();
  word_list.Clear();
  analysed = candidates->Count();
  int32_t processed = 0;
  int32_t i = 0;
  while (i < candidates->Count()) {
    if (i % kPollPeriod == 0 && progress.AbortPoll()) return false;
    if (i > 0 && i % kCompactionIndex == 0) {
      // Everything before i is marked: keep the unmarked rest in order, restart at 0.
      auto rest = std::make_unique<rtl::StringList>();
      for (int32_t k = i; k < candidates->Count(); ++k) {
        if (!candidates->Get(k).empty()) rest->Add(candidates->Get(k));
      }
      candidates->Clear();
      candidates->AppendAll(*rest);
      i = 0;
      continue;
    }
    if (i % kPollPeriod == 0) progress.Update(processed, analysed, word_list.Count());

    const Text current(candidates->Get(i));
    if (current.empty()) {  // a partner marked earlier
      ++i;
      continue;
    }
    VowelPositions positions;
    if (!AnalyseVowels(current, positions)) {
      candidates->Put(i, Text());
      ++processed;
      ++i;
      continue;
    }
    const Text swapped = SwapVowels(current, positions);
    int32_t partner = -1;
    for (int32_t j = i + 1; j < candidates->Count(); ++j) {
      const TextView entry = candidates->Get(j);
      if (entry.empty()) continue;
      const int c = rtl::OrdinalCompare(entry, swapped);
      if (c == 0) partner = j;
      if (c >= 0) break;
    }
    if (partner < 0) {
      candidates->Put(i, Text());
      ++processed;
    } else {
      Text line = ResultLine(current, swapped);
      if (word_list.IndexOf(line) < 0) word_list.Add(line);
      candidates->Put(i, Text());
      candidates->Put(partner, Text());
      processed += 2;
    }
    ++i;
  }
  candidates.reset();
  progress.Complete();
  return true;
}

// The complete search, written down as it is defined: the walk runs over the sorted
// candidates, but taking an entry and leaving the walk are kept apart. The walk holds
// indexes into the whole list, which never shrinks, so that an entry the walk has left
// without taking it can still be found as a partner.
bool CompleteSearch(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress) {
  progress.Start();
  rtl::StringList candidates;
  TextView word;
  for (int32_t k = 0; k < word_list.Count(); ++k) {
    if (ExtractCandidate(word_list.Get(k), word)) candidates.Add(Text(word));
  }
  candidates.Sort();
  word_list.Clear();
  analysed = candidates.Count();
  std::vector<bool> taken(static_cast<size_t>(analysed), false);
  std::vector<bool> counted(static_cast<size_t>(analysed), false);
  int32_t processed = 0;
  int32_t shown = -1;  // the processed count of the last figure
  const auto count = [&](int32_t k) {
    if (!counted[static_cast<size_t>(k)]) {
      counted[static_cast<size_t>(k)] = true;
      ++processed;
    }
  };
  std::vector<int32_t> walk;
  for (int32_t k = 0; k < analysed; ++k) walk.push_back(k);
  size_t i = 0;
  while (i < walk.size()) {
    if (i % kPollPeriod == 0 && progress.AbortPoll()) return false;
    if (i > 0 && i % kCompactionIndex == 0) {
      // The entries from i on that are not taken stay in the walk, in order; the ones
      // before i leave it, taken or not.
      std::vector<int32_t> rest;
      for (size_t k = i; k < walk.size(); ++k) {
        if (!taken[static_cast<size_t>(walk[k])]) rest.push_back(walk[k]);
      }
      walk = std::move(rest);
      i = 0;
      continue;
    }
    if (i % kPollPeriod == 0) {
      progress.Update(processed, analysed, word_list.Count());
      shown = processed;
    }
    const int32_t k = walk[i++];
    count(k);
    if (taken[static_cast<size_t>(k)]) continue;
    const Text current(candidates.Get(k));
    VowelPositions positions;
    if (!AnalyseVowels(current, positions)) continue;  // passed, not taken
    taken[static_cast<size_t>(k)] = true;
    const Text swapped = SwapVowels(current, positions);
    for (int32_t j = 0; j < analysed; ++j) {
      const TextView entry = candidates.Get(j);
      // Texts of different lengths are never equal; the test only saves time.
      if (entry.size() != swapped.size() || taken[static_cast<size_t>(j)] ||
          rtl::OrdinalCompare(entry, swapped) != 0) {
        continue;
      }
      Text line = ResultLine(current, swapped);
      if (word_list.IndexOf(line) < 0) word_list.Add(line);
      taken[static_cast<size_t>(j)] = true;
      count(j);
      break;
    }
  }
  // The last figure is that of all candidates, unless it was shown already.
  if (processed > 0 && processed != shown) progress.Update(processed, analysed, word_list.Count());
  progress.Complete();
  return true;
}

}  // namespace

bool ReferenceSearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress,
                          LookupMode mode) {
  return mode == LookupMode::kComplete ? CompleteSearch(word_list, analysed, progress)
                                       : EarlyStopSearch(word_list, analysed, progress);
}

}  // namespace lautdreher
