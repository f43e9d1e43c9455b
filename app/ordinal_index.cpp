#include "app/ordinal_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace lautdreher {

using rtl::TextView;

namespace {

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c; }

// The folded code units that occur, numbered from 1 in ordinal order, so that a number
// packs as many units as their count allows: ten when at most 63 different units occur,
// as in word lists. 0 stands for the end of a text and sorts before every unit.
class UnitCodes {
 public:
  explicit UnitCodes(TextView units) : codes_(65536, 0) {
    for (const char16_t c : units) codes_[Fold(c)] = 1;
    uint32_t count = 0;
    for (uint16_t& code : codes_) {
      if (code != 0) code = static_cast<uint16_t>(++count);  // a-z folded: count < 65536
    }
    for (uint32_t c = u'a'; c <= u'z'; ++c) codes_[c] = codes_[Fold(static_cast<char16_t>(c))];
    bits_ = std::max(1u, static_cast<uint32_t>(std::bit_width(count)));
    units_per_key_ = 64 / bits_;
    last_unit_mask_ = (uint64_t{1} << bits_) - 1;
  }

  // The units from `depth` on, as many as fit, in ordinal order.
  uint64_t Key(TextView text, size_t depth) const {
    const size_t units = std::min<size_t>(units_per_key_, text.size() - depth);
    if (units == 0) return 0;
    uint64_t key = 0;
    for (size_t k = depth; k < depth + units; ++k) key = (key << bits_) | codes_[text[k]];
    return key << (bits_ * (units_per_key_ - units));
  }
  uint32_t UnitsPerKey() const { return units_per_key_; }
  // True when the text ended inside the key: equal keys then mean equal texts.
  bool Ends(uint64_t key) const { return (key & last_unit_mask_) == 0; }

 private:
  std::vector<uint16_t> codes_;  // indexed by the unfolded unit
  uint32_t bits_ = 16;
  uint32_t units_per_key_ = 4;
  uint64_t last_unit_mask_ = 0;
};

struct Item {
  uint64_t key;
  uint32_t position;
};

// Least significant digit first, 11 bits at a time, skipping digits that all keys share:
// for large ranges several times faster than comparison sorting.
void SortByKey(std::vector<Item>::iterator begin, std::vector<Item>::iterator end) {
  const auto count = static_cast<size_t>(end - begin);
  if (count < 4096) {
    std::sort(begin, end, [](const Item& a, const Item& b) { return a.key < b.key; });
    return;
  }
  constexpr uint32_t kDigitBits = 11;
  constexpr uint32_t kDigits = (64 + kDigitBits - 1) / kDigitBits;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  std::vector<std::array<size_t, kBuckets>> counts(kDigits);
  for (auto it = begin; it != end; ++it) {
    for (uint32_t d = 0; d < kDigits; ++d) ++counts[d][(it->key >> (d * kDigitBits)) & (kBuckets - 1)];
  }
  std::vector<Item> buffer(count);
  Item* from = &*begin;
  Item* to = buffer.data();
  for (uint32_t d = 0; d < kDigits; ++d) {
    std::array<size_t, kBuckets>& c = counts[d];
    if (c[(from->key >> (d * kDigitBits)) & (kBuckets - 1)] == count) continue;
    size_t offset = 0;
    for (size_t& n : c) offset += std::exchange(n, offset);
    for (size_t k = 0; k < count; ++k) {
      to[c[(from[k].key >> (d * kDigitBits)) & (kBuckets - 1)]++] = from[k];
    }
    std::swap(from, to);
  }
  if (from != &*begin) std::copy(from, from + count, begin);
}

uint64_t Hash(TextView text) {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (const char16_t c : text) h = (h ^ Fold(c)) * 0x100000001B3ULL;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return h;
}

}  // namespace

OrdinalIndex::OrdinalIndex(const rtl::StringList& list,
                           const std::function<bool(TextView)>& findable)
    : list_(list) {
  const auto count = static_cast<uint32_t>(list.Count());
  if (count == 0) return;

  // Sorted by the first units; only groups that agree so far and go on are sorted again
  // by the next ones, so each text is read a few times, not once per comparison. The
  // storage holds every unit of the entries (and maybe more, which only costs code space).
  const UnitCodes codes(list.Storage());
  std::vector<Item> items(count);
  std::vector<bool> found(count, true);
  uint64_t findable_count = 0;
  for (uint32_t p = 0; p < count; ++p) {
    const TextView text = list.Get(static_cast<int32_t>(p));
    items[p] = Item{codes.Key(text, 0), p};
    if (findable) found[p] = findable(text);
    findable_count += found[p] ? 1 : 0;
  }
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
    if (r.depth > 0) {
      for (uint32_t k = r.begin; k < r.end; ++k) {
        items[k].key = codes.Key(list.Get(static_cast<int32_t>(items[k].position)), r.depth);
      }
    }
    SortByKey(items.begin() + r.begin, items.begin() + r.end);
    for (uint32_t k = r.begin; k < r.end;) {
      uint32_t m = k + 1;
      while (m < r.end && items[m].key == items[k].key) ++m;
      starts_rank[k] = true;
      if (m - k > 1 && !codes.Ends(items[k].key)) {
        work.push_back({k, m, r.depth + codes.UnitsPerKey()});
      }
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

  uint64_t size = 16;
  while (size < findable_count + findable_count / 2) size *= 2;
  slots_.assign(size, Slot{0, 0, 0});
  mask_ = size - 1;
  // The slots are met in random order: their cache lines are fetched a few entries ahead.
  constexpr uint32_t kAhead = 16;
  uint32_t queue[kAhead];
  uint64_t hashes[kAhead];
  uint32_t queued = 0;
  const auto insert = [&](uint32_t p, uint64_t h) {
    const auto check = static_cast<uint32_t>(h >> 32);
    for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
      Slot& slot = slots_[s];
      if (slot.position == 0) {
        slot = Slot{check, p + 1, ranks_[p]};
        return;
      }
      if (slot.hash == check && slot.rank == ranks_[p]) return;  // its rank is in already
    }
  };
  for (uint32_t p = 0; p < count; ++p) {
    if (!found[p]) continue;
    const uint64_t h = Hash(list.Get(static_cast<int32_t>(p)));
    __builtin_prefetch(&slots_[h & mask_]);
    const uint32_t at = queued++ % kAhead;
    if (queued > kAhead) insert(queue[at], hashes[at]);
    queue[at] = p;
    hashes[at] = h;
  }
  for (uint32_t k = queued > kAhead ? queued - kAhead : 0; k < queued; ++k) {
    insert(queue[k % kAhead], hashes[k % kAhead]);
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
