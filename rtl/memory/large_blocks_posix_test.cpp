#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "rtl/memory/large_blocks.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Leaves the pool with exactly one kept block of `size` bytes (larger than any kept so
// far, so that the others are given back), and returns it.
char* KeepOneBlock(size_t size) {
  auto* block = static_cast<char*>(rtl::AllocateLargeBlock(size));
  EXPECT_NE(nullptr, block);
  EXPECT_TRUE(rtl::FreeLargeBlock(block));
  return block;
}

TEST(LargeBlocks, FreedBlocksAreHandedOutAgainInPartsAndJoined) {
  char* kept = KeepOneBlock(512 * kMiB);
  auto* a = static_cast<char*>(rtl::AllocateLargeBlock(4 * kMiB));
  auto* b = static_cast<char*>(rtl::AllocateLargeBlock(3 * kMiB + 1));
  EXPECT_EQ(kept, a);
  EXPECT_EQ(kept + 4 * kMiB, b);  // the part after a, the size rounded up to pages
  std::memset(a, 1, 4 * kMiB);
  std::memset(b, 2, 3 * kMiB + 1);
  EXPECT_TRUE(rtl::FreeLargeBlock(a));
  EXPECT_TRUE(rtl::FreeLargeBlock(b));
  // a, b and the rest joined again: the whole block fits once more.
  EXPECT_EQ(kept, rtl::AllocateLargeBlock(512 * kMiB));
  EXPECT_TRUE(rtl::FreeLargeBlock(kept));
}

TEST(LargeBlocks, ARequestLargerThanAllKeptGrowsTheLargestKeepingItsPages) {
  char* kept = KeepOneBlock(600 * kMiB);
  std::memset(kept, 0x5A, 64);
  auto* grown = static_cast<char*>(rtl::AllocateLargeBlock(700 * kMiB));
  ASSERT_NE(nullptr, grown);
  // The pages already touched came along (a fresh block would read zero).
  for (int k = 0; k < 64; ++k) EXPECT_EQ(0x5A, static_cast<unsigned char>(grown[k]));
  grown[700 * kMiB - 1] = 1;
  EXPECT_TRUE(rtl::FreeLargeBlock(grown));
}

TEST(LargeBlocks, OtherAddressesAreNotTaken) {
  void* page = std::aligned_alloc(4096, 4096);
  ASSERT_NE(nullptr, page);
  EXPECT_FALSE(rtl::FreeLargeBlock(page));
  std::free(page);
  EXPECT_FALSE(rtl::FreeLargeBlock(nullptr));
  auto* block = static_cast<char*>(rtl::AllocateLargeBlock(2 * kMiB));
  ASSERT_NE(nullptr, block);
  EXPECT_FALSE(rtl::FreeLargeBlock(block + 4096));  // inside a block, not its start
  EXPECT_TRUE(rtl::FreeLargeBlock(block));
  EXPECT_FALSE(rtl::FreeLargeBlock(block));  // once only
}

TEST(LargeBlocks, ThreadsGetBlocksOfTheirOwn) {
  KeepOneBlock(64 * kMiB);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 50; ++round) {
        const size_t size = (1 + (round + t) % 5) * kMiB;
        auto* block = static_cast<unsigned char*>(rtl::AllocateLargeBlock(size));
        if (block == nullptr) {
          ++failures[static_cast<size_t>(t)];
          continue;
        }
        std::memset(block, t + 1, size);
        std::this_thread::yield();
        for (size_t k = 0; k < size; k += 4096) {
          if (block[k] != t + 1) ++failures[static_cast<size_t>(t)];
        }
        if (!rtl::FreeLargeBlock(block)) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, failures[static_cast<size_t>(t)]) << "thread " << t;
}

}  // namespace
