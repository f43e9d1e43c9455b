#include "app/ordinal_index.h"

#include <algorithm>

namespace lautdreher {

using rtl::TextView;

namespace {

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c; }

// Four folded code units from `depth` on, packed so that numeric order is ordinal order,
// and how many of them the text has (so that a real U+0000 still sorts after the end).
struct Item {
  uint64_t key;
  uint32_t position;
  uint32_t units;
};

constexpr uint32_t kUnitsPerKey = 4;

void Pack(TextView text, size_t depth, Item& item) {
  const size_t units = std::min<size_t>(kUnitsPerKey, text.size() - depth);
  uint64_t key = 0;
  for (size_t k = 0; k < kUnitsPerKey; ++k) {
    key <<= 16;
    if (k < units) key |= Fold(text[depth + k]);
  }
  item.key = key;
  item.units = static_cast<uint32_t>(units);
}

bool Less(const Item& a, const Item& b) {
  return a.key != b.key ? a.key < b.key : a.units < b.units;
}

bool Same(const Item& a, const Item& b) { return a.key == b.key && a.units == b.units; }

uint64_t Hash(TextView text) {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (const char16_t c : text) h = (h ^ Fold(c)) * 0x100000001B3ULL;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return h;
}

}  // namespace

OrdinalIndex::OrdinalIndex(const rtl::StringList& list) : list_(list) {
  const auto count = static_cast<uint32_t>(list.Count());
  if (count == 0) return;

  // Sorted by four code units at a time; only groups that agree so far and go on are
  // sorted again by the next four, so each text is read a few times, not once per
  // comparison.
  std::vector<Item> items(count);
  for (uint32_t p = 0; p < count; ++p) items[p].position = p;
  std::vector<bool> starts_rank(count, false);
  struct Range {
    uint32_t begin;
    uint32_t end;
    size_t depth;
  };
  std::vector<Range> work{{0, count, 0}};
  while (!work.empty()) {
    const Range r = work.back();
    work.pop_back();
    for (uint32_t k = r.begin; k < r.end; ++k) {
      Pack(list.Get(static_cast<int32_t>(items[k].position)), r.depth, items[k]);
    }
    std::sort(items.begin() + r.begin, items.begin() + r.end, Less);
    for (uint32_t k = r.begin; k < r.end;) {
      uint32_t m = k + 1;
      while (m < r.end && Same(items[m], items[k])) ++m;
      starts_rank[k] = true;
      if (m - k > 1 && items[k].units == kUnitsPerKey) work.push_back({k, m, r.depth + kUnitsPerKey});
      k = m;
    }
  }
  ranks_.resize(count);
  int32_t rank = -1;
  for (uint32_t k = 0; k < count; ++k) {
    if (starts_rank[k]) ++rank;
    ranks_[items[k].position] = rank;
  }
  std::vector<Item>().swap(items);

  const auto ranks = static_cast<uint64_t>(rank) + 1;
  uint64_t size = 16;
  while (size < ranks + ranks / 2) size *= 2;
  slots_.assign(size, Slot{0, 0, 0});
  mask_ = size - 1;
  for (uint32_t p = 0; p < count; ++p) {
    const uint64_t h = Hash(list.Get(static_cast<int32_t>(p)));
    const auto check = static_cast<uint32_t>(h >> 32);
    for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
      Slot& slot = slots_[s];
      if (slot.position == 0) {
        slot = Slot{check, p + 1, ranks_[p]};
        break;
      }
      if (slot.hash == check && slot.rank == ranks_[p]) break;  // its rank is in already
    }
  }
}

int32_t OrdinalIndex::RankOf(TextView text) const {
  if (slots_.empty()) return -1;
  const uint64_t h = Hash(text);
  const auto check = static_cast<uint32_t>(h >> 32);
  for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
    const Slot& slot = slots_[s];
    if (slot.position == 0) return -1;
    if (slot.hash == check &&
        rtl::OrdinalCompare(list_.Get(static_cast<int32_t>(slot.position - 1)), text) == 0) {
      return slot.rank;
    }
  }
}

}  // namespace lautdreher
