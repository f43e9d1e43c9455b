// The pair search on an arbitrary word list (the input read as UTF-8, one line a word),
// in both lookup modes, against the plain forward-scan search of the tests in the same
// mode: the same result lines, count and progress calls. Each result line must also be a
// word and its swap, no two may be collation-equal, and the progress figures must stay in
// range.
#include <string>
#include <string_view>
#include <vector>

#include "app/pair_search.h"
#include "fuzz/fuzz_support.h"
#include "rtl/files/text_file.h"
#include "rtl/text/collation.h"
#include "rtl/text/string_list.h"
#include "rtl/text/utf8.h"
#include "tests/reference_search.h"

namespace {

using rtl::Text;

// Keeps a log of the callbacks as strings, so that two searches can be compared call by call,
// order and figures included. The figures are also checked as they arrive, which stops the run at
// the first bad update.
class CountingProgress : public lautdreher::SearchProgress {
 public:
  void Start() override {
    ++starts;
    calls.push_back("start");
  }
  bool AbortPoll() override {
    // Polls are logged too, so both searches must poll equally often and at the same places. The
    // answer is always false, so a search that reports an abort did so by itself.
    calls.push_back("poll");
    return false;
  }
  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    calls.push_back("update " + std::to_string(processed) + " " + std::to_string(analysed) + " " +
                    std::to_string(results));
    // Processed may repeat but not fall, and starting from 0 also rules out a negative first
    // figure.
    FUZZ_CHECK(processed >= last_processed && processed <= analysed,
               std::to_string(processed) + " of " + std::to_string(analysed));
    FUZZ_CHECK(results >= 0, std::to_string(results));
    last_processed = processed;
  }
  void Complete() override {
    ++completes;
    calls.push_back("complete");
  }
  std::vector<std::string> calls;
  int starts = 0;
  int completes = 0;
  int64_t last_processed = 0;
};

// Decodes the bytes afresh on each call, because a search replaces the words in its list with
// result lines.
rtl::StringList Lines(std::string_view bytes) {
  rtl::StringList list;
  rtl::SplitLines(rtl::DecodeUtf8Lenient(bytes), list);
  return list;
}

// One mode of the search against the plain scan of the same mode.
void CheckMode(std::string_view bytes, lautdreher::LookupMode mode) {
  // Only reports from the complete mode carry a prefix; one without it comes from the early-stop
  // mode.
  const std::string name = mode == lautdreher::LookupMode::kComplete ? "complete: " : "";
  rtl::StringList list = Lines(bytes);
  const int32_t line_count = list.Count();
  // Starts outside the accepted range 0 to line_count, so a search that leaves it unset fails the
  // check below.
  int32_t analysed = -1;
  CountingProgress progress;
  FUZZ_CHECK(lautdreher::SearchPairs(list, analysed, progress, mode),
             name + "the search stopped by itself");
  FUZZ_CHECK(progress.starts == 1 && progress.completes == 1, name + "progress steps");
  FUZZ_CHECK(analysed >= 0 && analysed <= line_count, name + std::to_string(analysed));
  // A pair takes two analysed words: 5 analysed words allow at most 2 result lines.
  FUZZ_CHECK(list.Count() * 2 <= analysed, name + std::to_string(list.Count()) + " pairs");

  rtl::StringList reference_list = Lines(bytes);
  int32_t reference_analysed = -1;
  CountingProgress reference_progress;
  FUZZ_CHECK(lautdreher::ReferenceSearchPairs(reference_list, reference_analysed,
                                              reference_progress, mode),
             name + "the reference search stopped by itself");
  FUZZ_CHECK(analysed == reference_analysed, name + std::to_string(analysed) +
                                                 " analysed, reference " +
                                                 std::to_string(reference_analysed));
  FUZZ_CHECK(list.Count() == reference_list.Count(), name + std::to_string(list.Count()) +
                                                         " pairs, reference " +
                                                         std::to_string(reference_list.Count()));
  // The counts were found equal above, so k is a valid index in both lists.
  for (int32_t k = 0; k < list.Count(); ++k) {
    FUZZ_CHECK(list.Get(k) == reference_list.Get(k), name + "pair " + std::to_string(k) + ": " +
                                                         fuzz::Hex(list.Get(k)) + "\nreference " +
                                                         fuzz::Hex(reference_list.Get(k)));
  }
  FUZZ_CHECK(progress.calls == reference_progress.calls, name + "progress calls differ");
  for (int32_t k = 0; k < list.Count(); ++k) {
    const Text line(list.Get(k));
    // The separator is three code units, hence the + 3 below: in "ab \t cd" it is found at 2 and
    // the swapped word starts at 5.
    const size_t tab = line.find(u" \t ");
    FUZZ_CHECK(tab != Text::npos, name + fuzz::Hex(line));
    const Text word = line.substr(0, tab);
    const Text swapped = line.substr(tab + 3);
    lautdreher::VowelPositions positions;
    FUZZ_CHECK(lautdreher::AnalyseVowels(word, positions), name + fuzz::Hex(line));
    FUZZ_CHECK(lautdreher::SwapVowels(word, positions) == swapped, name + fuzz::Hex(line));
    for (int32_t j = 0; j < k; ++j) {
      const rtl::TextView other = list.Get(j);
      FUZZ_CHECK(other.size() != line.size() || rtl::CollationCompare(other, line) != 0,
                 name + "duplicate result line " + fuzz::Hex(line));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckMode(bytes, lautdreher::LookupMode::kEarlyStop);
  CheckMode(bytes, lautdreher::LookupMode::kComplete);
  return 0;
}
