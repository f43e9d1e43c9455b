#include "app/ordinal_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>

#include "rtl/threads/threads.h"

namespace lautdreher {

using rtl::TextView;

// The folded code units that occur, numbered from 1 in ordinal order, so that a number
// packs as many units as their count allows: ten when at most 63 different units occur,
// as in word lists. 0 stands for the end of a text and sorts before every unit.
class UnitCodes {
 public:
  // `on_main_thread` as for the index, between pieces of the look at the units.
  template <class View>
  UnitCodes(View units, const std::function<void()>& on_main_thread) : codes_(65536, 0) {
    // The threads look at pieces of the units, each thread with a table of its own.
    constexpr size_t kPiece = size_t{1} << 20;
    std::vector<std::vector<uint8_t>> seen_by(static_cast<size_t>(rtl::ThreadCount()));
    rtl::RunPiecewise(
        units.size(), rtl::PieceCut{kPiece},
        [&](const rtl::Piece& piece) {
          std::vector<uint8_t>& table = seen_by[static_cast<size_t>(piece.thread)];
          if (table.empty()) table.assign(65536, 0);
          for (const auto c : units.substr(piece.begin, piece.Size())) table[c] = 1;
        },
        [](const rtl::Piece&) {}, on_main_thread);
    std::vector<uint8_t> seen(65536, 0);
    for (const std::vector<uint8_t>& table : seen_by) {
      for (size_t c = 0; c < table.size(); ++c) seen[c] |= table[c];
    }
    for (uint32_t c = u'a'; c <= u'z'; ++c) seen[c - 0x20] |= seen[c];
    uint32_t count = 0;
    for (uint32_t c = 0; c < 65536; ++c) {
      if (seen[c] != 0 && !(c >= u'a' && c <= u'z')) codes_[c] = static_cast<uint16_t>(++count);
    }
    for (uint32_t c = u'a'; c <= u'z'; ++c) codes_[c] = codes_[c - 0x20];
    bits_ = std::max(1u, static_cast<uint32_t>(std::bit_width(count)));
    units_per_key_ = 64 / bits_;
    last_unit_mask_ = (uint64_t{1} << bits_) - 1;
  }

  // The number of the unit, the same for a-z and A-Z; 0 for a unit that does not occur.
  uint16_t Code(char16_t c) const { return codes_[c]; }

  // The units from `depth` on, as many as fit, in ordinal order.
  template <class View>
  uint64_t Key(View text, size_t depth) const {
    if (depth >= text.size()) return 0;
    const size_t units = std::min<size_t>(units_per_key_, text.size() - depth);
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

namespace {

using Item = OrdinalIndex::Item;

bool KeyLess(const Item& a, const Item& b) { return a.Key() < b.Key(); }

constexpr auto kPlainUnits = [] {
  std::array<bool, 128> plain{};
  for (char16_t c = 0; c < 128; ++c) {
    plain[c] = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  }
  return plain;
}();

// Calls `read` with the entry at `position` as the list holds it: a TextView, or a
// Latin1View of a compact list.
template <class Read>
auto ReadEntry(const rtl::StringList& list, uint32_t position, Read&& read) {
  const auto index = static_cast<int32_t>(position);
  return list.IsCompact() ? read(list.GetCompact(index)) : read(list.Get(index));
}

// ASCII letters and digits only.
template <class View>
bool IsPlain(View text) {
  for (const auto c : text) {
    if (c >= 128 || !kPlainUnits[c]) return false;
  }
  return true;
}

// Ranges from this size on are sorted with the threads' help.
constexpr size_t kThreadedSortMinimum = size_t{1} << 16;

// One pass distributes the items by their leading 11 key bits into buckets small enough to
// sort in the cache; for large ranges that beats comparison sorting the whole range. The
// buckets are independent: with `on_all_threads`, the threads sort runs of them, and
// `on_main_thread` is called between the calling thread's runs.
void SortByKey(Item* begin, Item* end, bool on_all_threads,
               const std::function<void()>& on_main_thread = nullptr) {
  const auto count = static_cast<size_t>(end - begin);
  if (count < 4096) {
    std::sort(begin, end, KeyLess);
    return;
  }
  constexpr int kDigitBits = 11;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  uint64_t all = 0;
  for (auto it = begin; it != end; ++it) all |= it->Key();
  const int shift = std::max(0, static_cast<int>(std::bit_width(all)) - kDigitBits);
  std::vector<size_t> starts(kBuckets + 1, 0);
  for (auto it = begin; it != end; ++it) ++starts[(it->Key() >> shift) + 1];
  for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  rtl::BulkVector<Item> buffer(count);
  std::vector<size_t> next(starts.begin(), starts.end() - 1);
  for (auto it = begin; it != end; ++it) buffer[next[it->Key() >> shift]++] = *it;
  // Runs of buckets of about a 32nd of the items each.
  std::vector<size_t> runs = {0};
  if (on_all_threads && count >= kThreadedSortMinimum) {
    for (size_t b = 1; b < kBuckets; ++b) {
      if (starts[b] - starts[runs.back()] >= count / 32) runs.push_back(b);
    }
  }
  runs.push_back(kBuckets);
  rtl::ForEachPiece(
      static_cast<int>(runs.size() - 1),
      [&](int run) {
        const size_t first = runs[static_cast<size_t>(run)];
        const size_t last = runs[static_cast<size_t>(run) + 1];
        for (size_t b = first; b < last; ++b) {
          std::sort(buffer.data() + starts[b], buffer.data() + starts[b + 1], KeyLess);
        }
        std::copy(buffer.data() + starts[first], buffer.data() + starts[last],
                  begin + starts[first]);
      },
      on_main_thread);
}

// Over the unit numbers, which fold a-z to A-Z; 0 when a unit does not occur in the list
// (no entry can then be equal).
template <class View>
uint64_t Hash(const UnitCodes& codes, View text) {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (const auto c : text) {
    const uint16_t code = codes.Code(c);
    if (code == 0) return 0;
    h = (h ^ code) * 0x100000001B3ULL;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return h | 1;
}

// Equal by the ordinal comparison: the same length, and each unit the same with ASCII a-z
// folded to A-Z.
template <class View>
bool OrdinalEqual(View entry, TextView text) {
  if (entry.size() != text.size()) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (rtl::OrdinalFold(entry[k]) != rtl::OrdinalFold(text[k])) return false;
  }
  return true;
}

}  // namespace

OrdinalIndex::OrdinalIndex(const rtl::StringList& list,
                           const std::function<bool(TextView)>& findable,
                           const std::function<void()>& on_main_thread)
    : list_(list), on_main_thread_(on_main_thread) {
  const auto count = static_cast<uint32_t>(list.Count());
  if (count == 0) return;
  const auto between_steps = [this] {
    if (on_main_thread_) on_main_thread_();
  };
  // Sorted by the first units; only groups that agree so far and go on are sorted again
  // by the next ones, so each text is read a few times, not once per comparison. The
  // storage holds every unit of the entries (and maybe more, which only costs code space).
  codes_ = list.IsCompact() ? std::make_unique<UnitCodes>(list.CompactStorage(), on_main_thread_)
                            : std::make_unique<UnitCodes>(list.Storage(), on_main_thread_);
  between_steps();
  Items items = FirstKeys(findable);
  between_steps();
  SortFirstKeys(items);
  between_steps();
  RankGroups(items);
  between_steps();
  BuildRankTable();
  on_main_thread_ = nullptr;
}

OrdinalIndex::Items OrdinalIndex::FirstKeys(const std::function<bool(TextView)>& findable) {
  // The threads take blocks of entries in turn; `findable` is called from all of them.
  const auto count = static_cast<uint32_t>(list_.Count());
  const UnitCodes& codes = *codes_;
  Items items(count);
  rtl::BulkVector<uint8_t> plain(count);
  rtl::BulkVector<uint8_t> found(count);
  rtl::RunPiecewise(
      count, rtl::PieceCut{8192},
      [&](const rtl::Piece& piece) {
        rtl::Text scratch;
        for (auto p = static_cast<uint32_t>(piece.begin); p < piece.end; ++p) {
          ReadEntry(list_, p, [&](auto text) {
            items[p] = Item{codes.Key(text, 0), p};
            plain[p] = IsPlain(text) ? 1 : 0;
            return 0;
          });
          found[p] = !findable || findable(list_.Get(static_cast<int32_t>(p), scratch)) ? 1 : 0;
        }
      },
      [](const rtl::Piece&) {}, on_main_thread_);
  found_.assign(count, true);
  findable_count_ = 0;
  for (uint32_t p = 0; p < count; ++p) {
    found_[p] = found[p] != 0;
    findable_count_ += found[p];
  }
  // Entries of ASCII letters and digits only usually are in ordinal order already (the
  // collation orders them alike): they are checked instead of sorted, and the others
  // are sorted and merged in. The plain ones go first, then the others, each in list
  // order.
  // Sized at once: grown entry by entry, the old and the new array would meet at the
  // index's peak.
  size_t plain_count = 0;
  for (uint32_t p = 0; p < count; ++p) plain_count += plain[p];
  Items().swap(others_);
  others_.reserve(count - plain_count);
  size_t kept = 0;
  for (uint32_t p = 0; p < count; ++p) {
    if (plain[p] != 0) {
      items[kept++] = items[p];
    } else {
      others_.push_back(items[p]);
    }
  }
  items.resize(kept);
  return items;
}

void OrdinalIndex::SortFirstKeys(Items& items) {
  const size_t count = items.size() + others_.size();
  if (std::is_sorted(items.begin(), items.end(), KeyLess)) {
    SortByKey(others_.data(), others_.data() + others_.size(), true, on_main_thread_);
    size_t i = items.size();
    size_t j = others_.size();
    items.resize(count);
    for (size_t k = count; j > 0;) {
      items[--k] = i > 0 && KeyLess(others_[j - 1], items[i - 1]) ? items[--i] : others_[--j];
    }
  } else {
    items.insert(items.end(), others_.begin(), others_.end());
    SortByKey(items.data(), items.data() + items.size(), true, on_main_thread_);
  }
  Items().swap(others_);
}

void OrdinalIndex::RankGroups(Items& items) {
  const UnitCodes& codes = *codes_;
  const auto count = static_cast<uint32_t>(items.size());
  std::vector<uint8_t> starts_rank(count, 0);
  struct Range {
    uint32_t begin;
    uint32_t end;
    size_t depth;
  };
  // Marks where the ranks of `r` start and gives its groups that need the next units.
  const auto group = [&](const Range& r, std::vector<Range>& work) {
    for (uint32_t k = r.begin; k < r.end;) {
      uint32_t m = k + 1;
      while (m < r.end && items[m].Key() == items[k].Key()) ++m;
      starts_rank[k] = 1;
      if (m - k > 1 && !codes.Ends(items[k].Key())) {
        work.push_back({k, m, r.depth + codes.UnitsPerKey()});
      }
      k = m;
    }
  };
  std::vector<Range> groups;
  group({0, count, 0}, groups);
  // Each group is refined within its own range, so the threads take runs of groups of
  // about a 64th of the items each.
  std::vector<size_t> runs = {0};
  size_t items_in_run = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (items_in_run >= count / 64 + 1) {
      runs.push_back(g);
      items_in_run = 0;
    }
    items_in_run += groups[g].end - groups[g].begin;
  }
  runs.push_back(groups.size());
  rtl::ForEachPiece(
      static_cast<int>(runs.size() - 1),
      [&](int run) {
        std::vector<Range> work(
            groups.begin() + static_cast<std::ptrdiff_t>(runs[static_cast<size_t>(run)]),
            groups.begin() + static_cast<std::ptrdiff_t>(runs[static_cast<size_t>(run) + 1]));
        while (!work.empty()) {
          const Range r = work.back();
          work.pop_back();
          for (uint32_t k = r.begin; k < r.end; ++k) {
            items[k].SetKey(ReadEntry(list_, items[k].position,
                                      [&](auto text) { return codes.Key(text, r.depth); }));
          }
          SortByKey(items.data() + r.begin, items.data() + r.end, false);
          group(r, work);
        }
      },
      on_main_thread_);
  ranks_.resize(count);
  int32_t rank = -1;
  for (uint32_t k = 0; k < count; ++k) {
    if (starts_rank[k]) ++rank;
    ranks_[items[k].position] = rank;
  }
  Items().swap(items);
}

void OrdinalIndex::BuildRankTable() {
  const auto count = static_cast<uint32_t>(list_.Count());
  uint64_t size = 16;
  while (size < findable_count_ + findable_count_ / 2) size *= 2;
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
  // The hashes are computed on all threads first; the table is filled in list order.
  rtl::BulkVector<uint64_t> hash_of(count);
  rtl::RunPiecewise(
      count, rtl::PieceCut{size_t{1} << 16},
      [&](const rtl::Piece& piece) {
        for (auto p = static_cast<uint32_t>(piece.begin); p < piece.end; ++p) {
          hash_of[p] =
              found_[p] ? ReadEntry(list_, p, [&](auto text) { return Hash(*codes_, text); }) : 0;
        }
      },
      [](const rtl::Piece&) {}, on_main_thread_);
  if (on_main_thread_) on_main_thread_();
  for (uint32_t p = 0; p < count; ++p) {
    if (!found_[p]) continue;
    const uint64_t h = hash_of[p];
    rtl::PrefetchForRead(&slots_[h & mask_]);
    const uint32_t at = queued++ % kAhead;
    if (queued > kAhead) insert(queue[at], hashes[at]);
    queue[at] = p;
    hashes[at] = h;
  }
  for (uint32_t k = queued > kAhead ? queued - kAhead : 0; k < queued; ++k) {
    insert(queue[k % kAhead], hashes[k % kAhead]);
  }
}

OrdinalIndex::~OrdinalIndex() = default;

int32_t OrdinalIndex::RankOf(TextView text) const {
  if (slots_.empty()) return -1;
  const uint64_t h = Hash(*codes_, text);
  if (h == 0) return -1;
  const auto check = static_cast<uint32_t>(h >> 32);
  for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
    const Slot& slot = slots_[s];
    if (slot.position == 0) return -1;
    if (slot.hash == check && ReadEntry(list_, slot.position - 1,
                                        [text](auto entry) { return OrdinalEqual(entry, text); })) {
      return slot.rank;
    }
  }
}

}  // namespace lautdreher
