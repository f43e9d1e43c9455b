#include "app/pair_search.h"

#include <memory>

#include "lib/qv_utils.h"
#include "rtl/format.h"

namespace lautdreher {

using rtl::Text;
using rtl::TextView;

namespace {

constexpr int32_t kMinLineLength = 3;
constexpr int32_t kPollPeriod = 1000;
constexpr int32_t kCompactionIndex = 100000;

bool IsSeparator(char16_t c) { return c == u'\t' || c == u' ' || c == u'-' || c == u'_'; }

bool IsVowel(char16_t c) {
  switch (c) {
    case u'a': case u'e': case u'i': case u'o': case u'u':
    case u'\u00E4': case u'\u00F6': case u'\u00FC':
      return true;
    default:
      return false;
  }
}

bool IsExcludedPair(char16_t cur, char16_t next) {
  return (next == u'u' && (cur == u'a' || cur == u'\u00E4' || cur == u'e')) ||
         (cur == u'e' && next == u'i') || (cur == u'i' && next == u'e');
}

}  // namespace

bool ExtractCandidate(TextView line, Text& word) {
  const Text trimmed = rtl::Trim(line);
  if (static_cast<int32_t>(trimmed.size()) < kMinLineLength) return false;
  int words = 0;
  bool inside = false;
  size_t start = 0;
  for (size_t k = 0; k < trimmed.size(); ++k) {
    if (!IsSeparator(trimmed[k])) {
      if (!inside) {
        if (++words > 1) return false;
        start = k;
        inside = true;
      }
    } else {
      inside = false;
    }
  }
  if (words != 1) return false;
  size_t end = start;
  while (end < trimmed.size() && !IsSeparator(trimmed[end])) ++end;
  word = trimmed.substr(start, end - start);
  return true;
}

bool AnalyseVowels(TextView word, VowelPositions& positions) {
  const Text lower = rtl::LowerCase(word);
  int32_t first = -1;
  int32_t second = -1;
  for (size_t pos = 0; pos < lower.size(); ++pos) {
    const char16_t cur = lower[pos];
    if (!IsVowel(cur)) continue;
    const char16_t next = pos + 1 < lower.size() ? lower[pos + 1] : u' ';
    if (next != u' ' && IsExcludedPair(cur, next)) return false;
    if (first < 0) {
      first = static_cast<int32_t>(pos);
    } else if (second < 0) {
      if (lower[static_cast<size_t>(first)] == cur) return false;  // a repeated vowel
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

Text SwapVowels(TextView word, VowelPositions positions) {
  Text swapped(word);
  const auto first = static_cast<size_t>(positions.first);
  const auto second = static_cast<size_t>(positions.second);
  const auto moved = [](char16_t vowel, char16_t place) {
    return qv::IsUpperLetter(place) ? rtl::UpperChar(vowel) : rtl::LowerChar(vowel);
  };
  swapped[first] = moved(word[second], word[first]);
  swapped[second] = moved(word[first], word[second]);
  return swapped;
}

Text ResultLine(TextView word, TextView swapped) {
  return rtl::Format(u"%s \t %s", {Text(word), Text(swapped)});
}

bool SearchPairs(rtl::StringList& word_list, int32_t& analysed, SearchProgress& progress) {
  progress.Start();
  auto candidates = std::make_unique<rtl::StringList>();
  Text word;
  for (int32_t k = 0; k < word_list.Count(); ++k) {
    if (ExtractCandidate(word_list.Get(k), word)) candidates->Add(word);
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

    const Text& current = candidates->Get(i);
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
    // Forward lookup by the ordinal comparison on a list sorted by collation. It stops at
    // the first entry that compares greater, so a partner behind such an entry (Ketar
    // behind Käthe) is deliberately not found. Keep the early stop exactly.
    int32_t partner = -1;
    for (int32_t j = i + 1; j < candidates->Count(); ++j) {
      const Text& entry = candidates->Get(j);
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
      if (word_list.IndexOf(line) < 0) word_list.Add(std::move(line));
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
