// Times the pair search against the plain forward scan on one word list and checks that
// both give the same result lines, counts and progress calls. Each search runs three times;
// the medians are printed:
//   analysed=N pairs=P identical=yes reference_s=R reference_loop_s=RL fast_s=F
//   fast_loop_s=FL fast_index_s=FI speedup=R/F loop_speedup=RL/FL lookup_speedup=RL/(FI+FL)
// The loop is the part from the first abort poll on; before it both searches extract and
// sort the candidates, and the fast one also builds its lookup structures (laying out the
// sorted candidates, ranking them, the tree), timed on their own as FI.
//
// With --complete both run the complete search (switch /A), the plain one as a scan of the
// whole list for every word that qualifies.
//
//   search_compare [--complete] LIST
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ordinal_index.h"
#include "app/pair_search.h"
#include "app/rank_tree.h"
#include "rtl/files/text_file.h"
#include "rtl/process/system.h"
#include "rtl/text/string_list.h"
#include "tests/reference_search.h"

namespace {

using Clock = std::chrono::steady_clock;

class Recorder : public lautdreher::SearchProgress {
 public:
  void Start() override {
    start_ = Clock::now();
    first_poll_ = Clock::time_point();
    calls.push_back({-1, -1, -1});
  }
  bool AbortPoll() override {
    if (first_poll_ == Clock::time_point()) first_poll_ = Clock::now();
    calls.push_back({-2, -2, -2});
    return false;
  }
  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    calls.push_back({processed, analysed, results});
  }
  void Complete() override {
    complete_ = Clock::now();
    if (first_poll_ == Clock::time_point()) first_poll_ = complete_;
    calls.push_back({-3, -3, -3});
  }

  double Prepare() const { return std::chrono::duration<double>(first_poll_ - start_).count(); }
  double Loop() const { return std::chrono::duration<double>(complete_ - first_poll_).count(); }

  struct Call {
    int64_t processed;
    int64_t analysed;
    int64_t results;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;

 private:
  Clock::time_point start_;
  Clock::time_point first_poll_;
  Clock::time_point complete_;
};

struct Timing {
  std::vector<double> total;
  std::vector<double> prepare;
  std::vector<double> loop;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class Search>
Timing Run(Search search, const rtl::StringList& loaded, rtl::StringList& result, int32_t& analysed,
           Recorder& progress) {
  Timing timing;
  for (int run = 0; run < 3; ++run) {
    result = loaded;
    progress.calls.clear();
    const auto start = Clock::now();
    search(result, analysed, progress);
    timing.total.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    timing.prepare.push_back(progress.Prepare());
    timing.loop.push_back(progress.Loop());
  }
  return timing;
}

// The fast search's work between sorting and its loop, as SearchPairs does it.
double IndexTime(const rtl::StringList& loaded) {
  rtl::StringList candidates;
  rtl::TextView word;
  for (int32_t k = 0; k < loaded.Count(); ++k) {
    if (lautdreher::ExtractCandidate(loaded.Get(k), word)) candidates.Add(word);
  }
  candidates.Sort();
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    rtl::StringList packed;
    packed.AppendAll(candidates);
    lautdreher::OrdinalIndex ordinal(packed, lautdreher::HasTwoVowels);
    const lautdreher::RankTree tree(ordinal.TakeRanks());
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const bool complete = argc == 3 && std::string(argv[1]) == "--complete";
  if (argc != 2 && !complete) {
    std::fprintf(stderr, "usage: search_compare [--complete] LIST\n");
    return 2;
  }
  const lautdreher::LookupMode mode =
      complete ? lautdreher::LookupMode::kComplete : lautdreher::LookupMode::kEarlyStop;
  rtl::SystemStart(argc, argv);
  rtl::StringList loaded;
  rtl::LoadStringList(loaded, rtl::CommandLineArguments().back());

  rtl::StringList fast_list;
  Recorder fast_progress;
  int32_t fast_analysed = 0;
  const auto fast_search = [mode](rtl::StringList& list, int32_t& analysed, Recorder& progress) {
    return lautdreher::SearchPairs(list, analysed, progress, mode);
  };
  const Timing fast = Run(fast_search, loaded, fast_list, fast_analysed, fast_progress);
  rtl::StringList reference_list;
  Recorder reference_progress;
  int32_t reference_analysed = 0;
  const auto reference_search = [mode](rtl::StringList& list, int32_t& analysed,
                                       Recorder& progress) {
    return lautdreher::ReferenceSearchPairs(list, analysed, progress, mode);
  };
  const Timing reference =
      Run(reference_search, loaded, reference_list, reference_analysed, reference_progress);

  bool identical = fast_analysed == reference_analysed &&
                   fast_list.Count() == reference_list.Count() &&
                   fast_progress.calls == reference_progress.calls;
  for (int32_t k = 0; identical && k < fast_list.Count(); ++k) {
    identical = fast_list.Get(k) == reference_list.Get(k);
  }
  const double r = Median(reference.total);
  const double rl = Median(reference.loop);
  const double f = Median(fast.total);
  const double fl = Median(fast.loop);
  const double fi = IndexTime(loaded);
  std::printf(
      "analysed=%d pairs=%d identical=%s reference_s=%.3f reference_loop_s=%.3f fast_s=%.3f "
      "fast_loop_s=%.3f fast_index_s=%.3f speedup=%.1f loop_speedup=%.1f lookup_speedup=%.1f\n",
      fast_analysed, fast_list.Count(), identical ? "yes" : "NO", r, rl, f, fl, fi, r / f,
      rl / std::max(fl, 1e-6), rl / std::max(fi + fl, 1e-6));
  return identical ? 0 : 1;
}
