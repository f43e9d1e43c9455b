// Under ThreadSanitizer: the sort keys, the quicksort and the ordinal index's first keys
// on several threads, checked against one thread. Any report of the sanitizer ends the
// run with a failure (halt_on_error); ICU is not instrumented and its reports are
// suppressed (tests/tsan/suppressions.txt).
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/ordinal_index.h"
#include "rtl/collation.h"
#include "rtl/string_list.h"
#include "rtl/threads.h"

namespace {

std::vector<rtl::Text> Sorted(const std::vector<rtl::Text>& texts, int threads, int& calls) {
  rtl::SetThreadCountForTesting(threads);
  rtl::StringList list;
  for (const rtl::Text& t : texts) list.Add(t);
  list.Sort([&] { ++calls; });
  lautdreher::OrdinalIndex index(list, [](rtl::TextView t) { return t.size() % 2 == 0; });
  std::vector<rtl::Text> out;
  for (int32_t k = 0; k < list.Count(); ++k) out.emplace_back(list.Get(k));
  rtl::SetThreadCountForTesting(0);
  return out;
}

}  // namespace

int main() {
  rtl::SetCollationLocale("de");
  const std::vector<rtl::Text> pieces = {u"a",  u"A",      u"\u00E4", u"e",      u"b", u"B",
                                         u"ss", u"\u00DF", u"o",      u"\u00F6", u"z", u"-"};
  std::mt19937 random(1);
  std::vector<rtl::Text> texts;
  for (int k = 0; k < 60000; ++k) {
    rtl::Text t;
    const int length = 1 + static_cast<int>(random() % 7);
    for (int c = 0; c < length; ++c) t += pieces[random() % pieces.size()];
    texts.push_back(t);
  }
  int calls = 0;
  const std::vector<rtl::Text> one = Sorted(texts, 1, calls);
  for (const int threads : {2, 4}) {
    if (Sorted(texts, threads, calls) != one) {
      std::fprintf(stderr, "order differs with %d threads\n", threads);
      return 1;
    }
  }
  std::printf("sort on 1, 2 and 4 threads: same order, %d hook calls\n", calls);
  return 0;
}
