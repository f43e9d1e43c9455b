#include "tests/reference_search.h"

#include <memory>

#include "rtl/text.h"

namespace lautdreher {

using rtl::Text;
using rtl::TextView;

namespace {
constexpr int32_t kPollPeriod = 1000;
constexpr int32_t kCompactionIndex = 100000;
}  // namespace

bool ReferenceSearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress,
                          LookupMode mode) {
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
    if (mode == LookupMode::kEarlyStop) {
      for (int32_t j = i + 1; j < candidates->Count(); ++j) {
        const TextView entry = candidates->Get(j);
        if (entry.empty()) continue;
        const int c = rtl::OrdinalCompare(entry, swapped);
        if (c == 0) partner = j;
        if (c >= 0) break;
      }
    } else {
      for (int32_t j = i + 1; j < candidates->Count(); ++j) {
        const TextView entry = candidates->Get(j);
        // Texts of different lengths are never equal; the test only saves time.
        if (entry.size() != swapped.size() || entry.empty()) continue;
        if (rtl::OrdinalCompare(entry, swapped) == 0) {
          partner = j;
          break;
        }
      }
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

}  // namespace lautdreher
