// Under ThreadSanitizer: the decoding and splitting of a large list, the sort keys, the
// quicksort, the packing and the ordinal index on several threads, checked against one
// thread, and stopped by the main thread's hook. Any report of the sanitizer ends the
// run with a failure (halt_on_error); ICU is not instrumented and its reports are
// suppressed (tests/tsan/suppressions.txt).
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/ordinal_index.h"
#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/collation.h"
#include "rtl/text/string_list.h"
#include "rtl/text/text.h"
#include "rtl/text/utf8.h"
#include "rtl/threads/threads.h"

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

// A list of 3 MiB decoded and split into lines, then packed as the search packs it.
std::vector<rtl::Text> Loaded(const std::string& bytes, int threads) {
  rtl::SetThreadCountForTesting(threads);
  rtl::StringList lines;
  lines.AdoptStorage(rtl::DecodeUtf8Lenient(bytes));
  rtl::SplitLines(lines.Storage(), lines);
  rtl::StringList packed;
  packed.AppendAll(lines);
  std::vector<rtl::Text> out;
  for (int32_t k = 0; k < packed.Count(); ++k) out.emplace_back(packed.Get(k));
  rtl::SetThreadCountForTesting(0);
  return out;
}

// The whole load of `bytes` from memory, in pieces of `piece_size`; the last line holds
// the count of lines with ill-formed UTF-8.
std::vector<rtl::Text> LoadedInPieces(const std::string& bytes, int threads, size_t piece_size) {
  rtl::SetThreadCountForTesting(threads);
  rtl::StringList lines;
  const rtl::LoadNotes notes =
      rtl::LoadStringListFromBytes(lines, bytes, rtl::LoadPieces{nullptr, piece_size});
  std::vector<rtl::Text> out;
  for (int32_t k = 0; k < lines.Count(); ++k) out.emplace_back(lines.Get(k));
  out.push_back(rtl::IntToText(notes.undecodable_lines));
  rtl::SetThreadCountForTesting(0);
  return out;
}

}  // namespace

int main() {
  {
    std::string bytes;
    for (int k = 0; bytes.size() < (size_t{3} << 20); ++k) {
      bytes += k % 5 ? "Rabe\n" : "\xC3\xA4rger\r\n";
      if (k % 7 == 0) bytes += "\xFF\n";
    }
    const std::vector<rtl::Text> one = Loaded(bytes, 1);
    if (Loaded(bytes, 2) != one || Loaded(bytes, 4) != one) {
      std::fprintf(stderr, "loaded lines differ on several threads\n");
      return 1;
    }
    std::printf("load of %zu lines on 1, 2 and 4 threads: same lines\n", one.size());
    // The same list in UTF-16 and without a mark (decoded, then looked at for the lines
    // that hold ill-formed UTF-8), in small pieces.
    const std::string utf16 = "\xFF\xFE" + rtl::EncodeUtf16(rtl::DecodeUtf8Lenient(bytes), false);
    const std::string* const lists[] = {&utf16, &bytes};
    for (const std::string* list : lists) {
      const std::vector<rtl::Text> whole = LoadedInPieces(*list, 1, size_t{1} << 30);
      if (LoadedInPieces(*list, 2, 4096) != whole || LoadedInPieces(*list, 4, 4096) != whole) {
        std::fprintf(stderr, "lines loaded in pieces differ on several threads\n");
        return 1;
      }
    }
    std::printf("UTF-16 and unmarked loads in pieces on 2 and 4 threads: same lines\n");
  }
  rtl::SetCollationLocale("de");
  const std::vector<rtl::Text> pieces = {u"a",  u"A",      u"\u00E4", u"e",      u"b", u"B",
                                         u"ss", u"\u00DF", u"o",      u"\u00F6", u"z", u"-"};
  std::mt19937 random(1);
  std::vector<rtl::Text> texts;
  for (int k = 0; k < 140000; ++k) {  // over a block of the index steps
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
  // Stopped by the main thread's hook in the sort and in the index: the other threads end
  // their work and the exception comes through.
  struct Stop {};
  int stops = 0;
  for (const int threads : {2, 4}) {
    for (const int stop_at : {1, 2, 3}) {
      rtl::SetThreadCountForTesting(threads);
      rtl::StringList list;
      for (const rtl::Text& t : texts) list.Add(t);
      int seen = 0;
      const auto hook = [&] {
        if (++seen == stop_at) throw Stop();
      };
      try {
        list.Sort(hook);
      } catch (const Stop&) {
        ++stops;
      }
      seen = 0;
      try {
        lautdreher::OrdinalIndex index(list, nullptr, hook);
      } catch (const Stop&) {
        ++stops;
      }
      rtl::SetThreadCountForTesting(0);
    }
  }
  if (stops != 12) {
    std::fprintf(stderr, "%d of 12 stops came through\n", stops);
    return 1;
  }
  std::printf("sort and index stopped 12 times on 2 and 4 threads\n");
  return 0;
}
