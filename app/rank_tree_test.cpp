/*
 * Runs the same random rank changes and queries, from a fixed seed, through RankTree and a plain
 * scan of a mirrored vector, and demands equal positions.
 */
#include "app/rank_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace lautdreher {
namespace {

int32_t FirstAtLeastByScan(const std::vector<int32_t>& ranks, int32_t from, int32_t rank) {
  for (int32_t p = std::max(from, 0); p < static_cast<int32_t>(ranks.size()); ++p) {
    if (ranks[static_cast<size_t>(p)] >= rank) return p;
  }
  return -1;
}

TEST(RankTree, FindsTheFirstLargeEnoughRankAfterMarking) {
  std::mt19937 random(11);
  // Sizes around the 32-position block edge: 65 takes three blocks, so one of four leaves stays
  // empty.
  for (const int32_t count : {0, 1, 2, 31, 32, 33, 64, 65, 1000, 5000}) {
    std::vector<int32_t> ranks(static_cast<size_t>(count));
    for (int32_t& r : ranks) r = static_cast<int32_t>(random() % 50);
    RankTree tree(ranks);
    for (int step = 0; step < 4000; ++step) {
      if (count > 0 && random() % 3 == 0) {
        const auto p = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        // Four in five changes store -1 or -2, which no query here can match.
        const int32_t value = random() % 5 == 0 ? static_cast<int32_t>(random() % 50)
                                                : -1 - static_cast<int32_t>(random() % 2);
        ranks[static_cast<size_t>(p)] = value;
        tree.SetRank(p, value);
      }
      // Goes up to count + 1, past the end; + 2 also avoids a modulo by zero when count is 0.
      const auto from = static_cast<int32_t>(random() % static_cast<uint32_t>(count + 2));
      // Stored ranks end at 49, so 50 and 51 must give -1.
      const auto rank = static_cast<int32_t>(random() % 52);
      ASSERT_EQ(FirstAtLeastByScan(ranks, from, rank), tree.FirstAtLeast(from, rank))
          << "count " << count << " step " << step << " from " << from << " rank " << rank;
    }
  }
}

}  // namespace
}  // namespace lautdreher
