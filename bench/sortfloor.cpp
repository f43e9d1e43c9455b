// The floor of a run: read the word list as the program does, compute the collation sort
// key of every line and sort the keys, nothing else. Prints the figures the benchmark
// needs on one line:
//   lines=N utf16_bytes=B key_bytes=K
//
//   sortfloor LIST
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rtl/files/text_file.h"
#include "rtl/process/system.h"
#include "rtl/text/collation.h"
#include "rtl/text/string_list.h"

namespace {

// The first 16 key bytes as two numbers and the rest in one arena: the cheapest layout
// for comparing keys that we know of, so that the floor is a fair one.
struct Key {
  uint64_t head[2];
  uint64_t tail_offset;
  uint32_t tail_length;
};
constexpr size_t kHeadBytes = 16;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sortfloor LIST\n");
    return 2;
  }
  rtl::SystemStart(argc, argv);
  rtl::StringList list;
  rtl::LoadStringList(list, rtl::CommandLineArguments()[0]);

  std::vector<Key> keys(static_cast<size_t>(list.Count()));
  std::vector<unsigned char> tails;
  uint64_t utf16_bytes = 0;
  uint64_t key_bytes = 0;
  std::string key;
  for (int32_t k = 0; k < list.Count(); ++k) {
    const rtl::TextView text = list.Get(k);
    utf16_bytes += 2 * text.size();
    key.clear();
    rtl::AppendSortKey(text, key);
    key_bytes += key.size();
    Key& e = keys[static_cast<size_t>(k)];
    for (size_t b = 0; b < kHeadBytes; ++b) {
      uint64_t& h = e.head[b / 8];
      h = (b % 8 == 0 ? 0 : h << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    }
    e.tail_offset = tails.size();
    e.tail_length = key.size() > kHeadBytes ? static_cast<uint32_t>(key.size() - kHeadBytes) : 0;
    tails.insert(tails.end(), key.begin() + static_cast<long>(key.size() - e.tail_length),
                 key.end());
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const uint32_t n = std::min(a.tail_length, b.tail_length);
    const int r = n ? std::memcmp(&tails[a.tail_offset], &tails[b.tail_offset], n) : 0;
    return r != 0 ? r < 0 : a.tail_length < b.tail_length;
  });
  std::printf("lines=%d utf16_bytes=%llu key_bytes=%llu\n", list.Count(),
              static_cast<unsigned long long>(utf16_bytes),
              static_cast<unsigned long long>(key_bytes));
  return 0;
}
