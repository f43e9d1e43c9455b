// Ranks over list positions with a fast "first position from here on with a rank of at
// least r": the forward lookup of the pair search in logarithmic time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lautdreher {

class RankTree {
 public:
  // Takes one rank per position; a negative rank marks a position that is never found.
  explicit RankTree(std::vector<int32_t> ranks);

  int32_t Count() const { return static_cast<int32_t>(ranks_.size()); }
  int32_t Rank(int32_t position) const { return ranks_[static_cast<size_t>(position)]; }
  void SetRank(int32_t position, int32_t rank);

  // The first position >= from whose rank is >= rank (rank >= 0), or -1 when none is.
  int32_t FirstAtLeast(int32_t from, int32_t rank) const;

 private:
  static constexpr int32_t kBlock = 32;
  int32_t BlockMax(int32_t block) const;

  std::vector<int32_t> ranks_;
  int32_t leaves_ = 1;         // a power of two >= the number of blocks
  std::vector<int32_t> tree_;  // tree_[1] is the root; leaf b sits at leaves_ + b
};

}  // namespace lautdreher
