// The load on Linux, with real files in a private folder (tests/temp_dir.h needs mkdtemp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/string_list.h"
#include "rtl/text/text.h"
#include "rtl/text/utf8.h"
#include "rtl/threads/threads.h"
#include "tests/temp_dir.h"

namespace rtl {
namespace {

// The load's hook runs between the reads, the decoded pieces and the split pieces: the
// lines are the same with it on any number of threads, and what it raises passes through
// from every step.
TEST(TextFile, TheLoadsHookRunsBetweenPiecesAndMayStopIt) {
  struct Stop {};
  testing_support::TempDir dir;
  std::string bytes = "\xEF\xBB\xBF";
  for (int k = 0; bytes.size() < (size_t{6} << 20); ++k) {
    bytes += (k % 3 ? "Rabe" : "\xC3\xA4rger") + std::to_string(k) + "\r\n";
  }
  const std::string file = dir.Write("list.txt", bytes);
  const auto load = [&](int threads, const std::function<void()>& hook) {
    SetThreadCountForTesting(threads);
    StringList list;
    LoadStringList(list, Utf8ToText(file), nullptr, hook);
    SetThreadCountForTesting(0);
    std::vector<Text> lines;
    for (int32_t k = 0; k < list.Count(); ++k) lines.emplace_back(list.Get(k));
    return lines;
  };
  const std::vector<Text> plain = load(1, nullptr);
  int total = 0;
  for (const int threads : {1, 2}) {
    int calls = 0;
    EXPECT_EQ(plain, load(threads, [&] { ++calls; })) << threads << " threads";
    // One call after each read of 64 KiB, and on one thread more for the pieces of 1 Mi
    // bytes or units.
    EXPECT_GE(calls, threads == 1 ? 96 + 6 : 96) << threads << " threads";
    if (threads == 1) total = calls;  // on more the main thread's share of pieces varies
  }
  for (const int stop_at : {1, 50, total - 3, total}) {
    int calls = 0;
    EXPECT_THROW(load(1,
                      [&] {
                        if (++calls == stop_at) throw Stop();
                      }),
                 Stop)
        << "stop at call " << stop_at << " of " << total;
    SetThreadCountForTesting(0);
  }
}

// Code-page decoding on Linux (ICU, one converter per thread) runs in pieces with the hook
// between them, and what the hook raises stops it there. (On Windows the system converts
// the whole list in one call.)
TEST(TextFile, CodePageDecodingChecksBetweenItsPieces) {
  struct Stop {};
  std::string latin;
  while (latin.size() < (size_t{64} << 10)) latin += "K\xE4the\r\nRabe\n";
  constexpr size_t kPiece = 4096;
  const auto run = [&](const std::function<void()>& hook) {
    std::vector<size_t> bad;
    DecodeAnsiNotingToBuffer(latin, bad, 100, hook, kPiece);
  };
  SetThreadCountForTesting(1);
  SetAnsiCodePage("ISO-8859-1");
  int total = 0;
  run([&] { ++total; });
  EXPECT_GE(total, 16);
  for (const int stop_at : {1, 8}) {
    int calls = 0;
    EXPECT_THROW(run([&] {
                   if (++calls == stop_at) throw Stop();
                 }),
                 Stop);
    EXPECT_EQ(stop_at, calls);
  }
  SetThreadCountForTesting(0);
  SetAnsiCodePage("UTF-8");
}

}  // namespace
}  // namespace rtl
