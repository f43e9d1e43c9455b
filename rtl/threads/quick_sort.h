// The string list's quicksort over an array of values, on one thread or on several.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "rtl/threads/threads.h"

namespace rtl {

// One partition pass of the procedure over left..right (right - left >= 2); afterwards
// left..j and i..right remain to be sorted, and the entries between them are in place.
// The pivot is the value in the middle, compared by value: the procedure's pivot is an
// index that follows its entry through the swaps, so it always compares with that value.
// Not stable, and deliberately so: the order it leaves equal entries in decides which
// spelling of a word the pair search writes. Keep it exactly.
template <class T, class Compare>
void PartitionOnce(T* items, int32_t left, int32_t right, Compare& compare, int32_t& j_out,
                   int32_t& i_out) {
  int32_t i = left;
  int32_t j = right;
  const T pivot = items[static_cast<int32_t>((static_cast<int64_t>(left) + right) / 2)];
  do {
    while (compare(items[i], pivot) < 0) ++i;
    while (compare(items[j], pivot) > 0) --j;
    if (i <= j) {
      if (i != j) std::swap(items[i], items[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  j_out = j;
  i_out = i;
}

// Sorts items[left..right]. compare(a, b) gives <0, 0 or >0.
template <class T, class Compare>
void QuickSortArray(T* items, int32_t left, int32_t right, Compare& compare) {
  while (left < right) {
    if (right - left == 1) {
      if (compare(items[left], items[right]) > 0) std::swap(items[left], items[right]);
      return;
    }
    int32_t i = 0;
    int32_t j = 0;
    PartitionOnce(items, left, right, compare, j, i);
    // Recurse into the smaller side only; the loop takes the larger one.
    if (j - left > right - i) {
      if (i < right) QuickSortArray(items, i, right, compare);
      right = j;
    } else {
      if (left < j) QuickSortArray(items, left, j, compare);
      left = i;
    }
  }
}

// The same procedure on `threads` threads, the calling one among them: once a partition
// pass has split a range, its two sides are independent, and each is sorted by the same
// passes whichever thread takes it, so the order (ties included) is exactly that of
// QuickSortArray. `on_main_thread`, when given, is called on the calling thread only,
// between pieces of its work and while it waits (at least every few hundredths of a
// second while it waits), so that it can show that the sort runs. What it raises stops
// the sort: every thread ends after the partition pass or the small range in hand, the
// items are left partly sorted, and the exception passes through.
template <class T, class Compare>
void ParallelQuickSortArray(T* items, int32_t count, Compare& compare, int threads,
                            const std::function<void()>& on_main_thread) {
  if (count < 2) return;
  // Ranges below this are sorted whole by the thread that took them.
  constexpr int32_t kPiece = int32_t{1} << 14;
  struct Range {
    int32_t left;
    int32_t right;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Range> pending = {{0, count - 1}};
  int busy = 0;  // threads working on a range taken from `pending`
  // Set once a thread has raised: the others take no further range and end their own.
  std::atomic<bool> stopped{false};
  const auto work = [&](int thread) {
    const bool main_thread = thread == 0;
    std::unique_lock lock(mutex);
    bool holding = false;  // this thread's range is counted in `busy`
    try {
      for (;;) {
        while (pending.empty() && busy > 0 && !stopped.load(std::memory_order_relaxed)) {
          if (!main_thread) {
            changed.wait(lock);
          } else if (!on_main_thread) {
            changed.wait(lock);
          } else {
            changed.wait_for(lock, std::chrono::milliseconds(40));
            lock.unlock();
            on_main_thread();
            lock.lock();
          }
        }
        if (pending.empty() || stopped.load(std::memory_order_relaxed)) return;
        Range r = pending.back();
        pending.pop_back();
        ++busy;
        holding = true;
        lock.unlock();
        while (r.right - r.left + 1 > kPiece && !stopped.load(std::memory_order_relaxed)) {
          int32_t i = 0;
          int32_t j = 0;
          PartitionOnce(items, r.left, r.right, compare, j, i);
          // The larger side is offered to the other threads; this one goes on with the
          // smaller.
          Range small{r.left, j};
          Range large{i, r.right};
          if (j - r.left > r.right - i) std::swap(small, large);
          if (large.left < large.right) {
            {
              std::lock_guard guard(mutex);
              pending.push_back(large);
            }
            changed.notify_one();
          }
          r = small;
          if (main_thread && on_main_thread) on_main_thread();
        }
        if (r.left < r.right && !stopped.load(std::memory_order_relaxed)) {
          QuickSortArray(items, r.left, r.right, compare);
        }
        if (main_thread && on_main_thread) on_main_thread();
        lock.lock();
        --busy;
        holding = false;
        if (busy == 0 && pending.empty()) changed.notify_all();
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      stopped.store(true, std::memory_order_relaxed);
      if (holding) --busy;
      lock.unlock();
      changed.notify_all();
      throw;
    }
  };
  RunOnThreads(threads, work);
}

}  // namespace rtl
