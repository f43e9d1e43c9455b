// The entries of a list ranked by the ordinal comparison, and the rank of a text found
// by ordinal equality.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/memory/bulk_vector.h"
#include "rtl/text/string_list.h"
#include "rtl/text/text.h"

namespace lautdreher {

class UnitCodes;

class OrdinalIndex {
 public:
  // Ranks the entries of `list`, which must stay unchanged while the index is used.
  // RankOf finds only the entries for which `findable` is true (all when it is empty);
  // `findable` is called from several threads at once. `on_main_thread`, when given, is
  // called on the calling thread between pieces of the work (a few hundredths of a second
  // apart at most); whatever it raises ends the construction and passes through.
  explicit OrdinalIndex(const rtl::StringList& list,
                        const std::function<bool(rtl::TextView)>& findable = nullptr,
                        const std::function<void()>& on_main_thread = nullptr);
  ~OrdinalIndex();

  // One rank per entry, from 0: entry a has a smaller rank than entry b exactly when a
  // compares less than b by the ordinal comparison; equal texts share a rank.
  const std::vector<int32_t>& Ranks() const { return ranks_; }
  std::vector<int32_t> TakeRanks() { return std::move(ranks_); }

  // Whether the entry at `position` is findable.
  bool Findable(int32_t position) const { return found_[static_cast<size_t>(position)]; }

  // The rank of the findable entries equal to `text` by the ordinal comparison, or -1
  // when none is.
  int32_t RankOf(rtl::TextView text) const;

 public:
  // 12 bytes: the key in two halves, so that no padding follows the position (at
  // millions of entries the items are the index's largest array).
  struct Item {
    Item() = default;
    Item(uint64_t k, uint32_t p)
        : key_high(static_cast<uint32_t>(k >> 32)),
          key_low(static_cast<uint32_t>(k)),
          position(p) {}
    uint64_t Key() const { return uint64_t{key_high} << 32 | key_low; }
    void SetKey(uint64_t k) {
      key_high = static_cast<uint32_t>(k >> 32);
      key_low = static_cast<uint32_t>(k);
    }
    uint32_t key_high;
    uint32_t key_low;
    uint32_t position;
  };
  static_assert(sizeof(Item) == 12);
  using Items = rtl::BulkVector<Item>;

 private:
  // The steps of the constructor, in order. The first keys of all entries, those of ASCII
  // letters and digits only in the result and the others in others_; found_ and
  // findable_count_.
  Items FirstKeys(const std::function<bool(rtl::TextView)>& findable);
  // All entries in the order of their first keys.
  void SortFirstKeys(Items& items);
  // Sorts the groups of equal keys by the next units until they are equal or end, and
  // gives the ranks; frees `items`. The next units are read from the texts.
  void RankGroups(Items& items);
  // The hash table from a findable entry's text to its rank.
  void BuildRankTable();

  struct Slot {
    uint32_t hash;
    uint32_t position;  // an entry of the rank, + 1; 0 for an empty slot
    int32_t rank;
  };

  const rtl::StringList& list_;
  std::unique_ptr<UnitCodes> codes_;
  std::vector<int32_t> ranks_;
  std::vector<bool> found_;
  std::vector<Slot> slots_;
  uint64_t mask_ = 0;
  // During construction only.
  Items others_;
  std::function<void()> on_main_thread_;
  uint64_t findable_count_ = 0;
};

}  // namespace lautdreher
