// The entries of a list ranked by the ordinal comparison, and the rank of a text found
// by ordinal equality.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/string_list.h"
#include "rtl/text.h"

namespace lautdreher {

class UnitCodes;

class OrdinalIndex {
 public:
  // Ranks the entries of `list`, which must stay unchanged while the index is used.
  // RankOf finds only the entries for which `findable` is true (all when it is empty).
  explicit OrdinalIndex(const rtl::StringList& list,
                        const std::function<bool(rtl::TextView)>& findable = nullptr);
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

 private:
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
};

}  // namespace lautdreher
