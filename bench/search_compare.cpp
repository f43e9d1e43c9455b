// Times the pair search against the plain forward scan on one word list and checks that
// both give the same result lines, counts and progress calls. Also times the part both
// share (candidate extraction and sort), so that the lookups can be compared on their own:
// loop_speedup is (reference - common) / (fast - common).
// Prints one line:
//   analysed=N pairs=P identical=yes common_s=C fast_s=F reference_s=R speedup=X loop_speedup=Y
//
//   search_compare LIST
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/pair_search.h"
#include "rtl/string_list.h"
#include "rtl/system.h"
#include "rtl/text_file.h"
#include "tests/reference_search.h"

namespace {

class Recorder : public lautdreher::SearchProgress {
 public:
  void Start() override { calls.push_back({-1, -1, -1}); }
  bool AbortPoll() override {
    calls.push_back({-2, -2, -2});
    return false;
  }
  void Update(int64_t processed, int64_t analysed, int32_t results) override {
    calls.push_back({processed, analysed, results});
  }
  void Complete() override { calls.push_back({-3, -3, -3}); }

  struct Call {
    int64_t processed;
    int64_t analysed;
    int64_t results;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: search_compare LIST\n");
    return 2;
  }
  rtl::SystemStart(argc, argv);
  rtl::StringList loaded;
  rtl::LoadStringList(loaded, rtl::CommandLineArguments()[0]);

  // The shared part and the fast search are short: the best of three runs each.
  double common = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    rtl::StringList candidates;
    rtl::TextView word;
    for (int32_t k = 0; k < loaded.Count(); ++k) {
      if (lautdreher::ExtractCandidate(loaded.Get(k), word)) candidates.Add(word);
    }
    candidates.Sort();
    common = std::min(common, Seconds(start));
  }

  rtl::StringList fast_list;
  Recorder fast_progress;
  int32_t fast_analysed = 0;
  double fast = 1e300;
  for (int run = 0; run < 3; ++run) {
    fast_list = loaded;
    fast_progress.calls.clear();
    const auto start = std::chrono::steady_clock::now();
    lautdreher::SearchPairs(fast_list, fast_analysed, fast_progress);
    fast = std::min(fast, Seconds(start));
  }

  rtl::StringList reference_list = loaded;
  Recorder reference_progress;
  int32_t reference_analysed = 0;
  const auto start = std::chrono::steady_clock::now();
  lautdreher::ReferenceSearchPairs(reference_list, reference_analysed, reference_progress);
  const double reference = Seconds(start);

  bool identical = fast_analysed == reference_analysed &&
                   fast_list.Count() == reference_list.Count() &&
                   fast_progress.calls == reference_progress.calls;
  for (int32_t k = 0; identical && k < fast_list.Count(); ++k) {
    identical = fast_list.Get(k) == reference_list.Get(k);
  }
  std::printf(
      "analysed=%d pairs=%d identical=%s common_s=%.3f fast_s=%.3f reference_s=%.3f "
      "speedup=%.1f loop_speedup=%.1f\n",
      fast_analysed, fast_list.Count(), identical ? "yes" : "NO", common, fast, reference,
      reference / fast, (reference - common) / (fast > common ? fast - common : 1e-9));
  return identical ? 0 : 1;
}
