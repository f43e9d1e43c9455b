#include "app/rank_tree.h"

#include <algorithm>
#include <limits>

namespace lautdreher {

namespace {
constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
}  // namespace

// The tree holds the largest rank of each block of kBlock positions; inside a block a
// plain scan is cheaper than more tree levels, and the tree stays small.
RankTree::RankTree(std::vector<int32_t> ranks) : ranks_(std::move(ranks)) {
  const int32_t blocks = (Count() + kBlock - 1) / kBlock;
  while (leaves_ < blocks) leaves_ *= 2;
  tree_.assign(2 * static_cast<size_t>(leaves_), kNone);
  for (int32_t b = 0; b < blocks; ++b) tree_[static_cast<size_t>(leaves_ + b)] = BlockMax(b);
  for (int32_t v = leaves_ - 1; v >= 1; --v) {
    tree_[static_cast<size_t>(v)] =
        std::max(tree_[2 * static_cast<size_t>(v)], tree_[2 * static_cast<size_t>(v) + 1]);
  }
}

int32_t RankTree::BlockMax(int32_t block) const {
  const int32_t begin = block * kBlock;
  const int32_t end = std::min(begin + kBlock, Count());
  int32_t best = kNone;
  for (int32_t p = begin; p < end; ++p) best = std::max(best, ranks_[static_cast<size_t>(p)]);
  return best;
}

void RankTree::SetRank(int32_t position, int32_t rank) {
  int32_t& slot = ranks_[static_cast<size_t>(position)];
  const int32_t old = slot;
  slot = rank;
  size_t v = static_cast<size_t>(leaves_ + position / kBlock);
  // The block's largest rank only changes when it grows or when the largest one went.
  if (rank > old) {
    if (rank <= tree_[v]) return;
    tree_[v] = rank;
  } else {
    if (old < tree_[v] || rank == old) return;
    tree_[v] = BlockMax(position / kBlock);
  }
  for (v /= 2; v >= 1; v /= 2) {
    const int32_t m = std::max(tree_[2 * v], tree_[2 * v + 1]);
    if (tree_[v] == m) break;
    tree_[v] = m;
  }
}

int32_t RankTree::FirstAtLeast(int32_t from, int32_t rank) const {
  if (from < 0) from = 0;
  if (from >= Count()) return -1;
  const int32_t block = from / kBlock;
  const int32_t block_end = std::min((block + 1) * kBlock, Count());
  for (int32_t p = from; p < block_end; ++p) {
    if (ranks_[static_cast<size_t>(p)] >= rank) return p;
  }
  if (block + 1 >= leaves_) return -1;
  // Climb to the first subtree right of the start block that holds a large enough rank,
  // then descend to its leftmost such block.
  size_t v = static_cast<size_t>(leaves_ + block + 1);
  while (tree_[v] < rank) {
    while (v & 1) v /= 2;  // a right child: its parent's right neighbour comes next
    if (v == 0) return -1;
    ++v;
  }
  while (v < static_cast<size_t>(leaves_)) {
    v *= 2;
    if (tree_[v] < rank) ++v;
  }
  const int32_t begin = (static_cast<int32_t>(v) - leaves_) * kBlock;
  const int32_t end = std::min(begin + kBlock, Count());
  for (int32_t p = begin; p < end; ++p) {
    if (ranks_[static_cast<size_t>(p)] >= rank) return p;
  }
  return -1;  // not reached: the block's largest rank is large enough
}

}  // namespace lautdreher
