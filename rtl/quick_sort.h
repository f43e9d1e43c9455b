// The string list's quicksort, as a procedure over positions so that it can sort any
// sequence (texts, sort keys, permutations) with the identical sequence of swaps.
#pragma once

#include <cstdint>
#include <utility>

namespace rtl {

// Sorts positions left..right. compare(a, b) gives <0, 0 or >0 for the entries now at
// positions a and b; swap(a, b) exchanges them. Not stable, and deliberately so: the
// pivot is an index that follows its entry through swaps, and the order it leaves equal
// entries in decides which spelling of a word the pair search writes. Keep it exactly.
template <class Compare, class Swap>
void QuickSortRange(int32_t left, int32_t right, Compare& compare, Swap& swap) {
  while (left < right) {
    if (right - left == 1) {
      if (compare(left, right) > 0) swap(left, right);
      return;
    }
    int32_t i = left;
    int32_t j = right;
    int32_t p = static_cast<int32_t>((static_cast<int64_t>(left) + right) / 2);
    do {
      while (compare(i, p) < 0) ++i;
      while (compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) swap(i, j);
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller side only; the loop takes the larger one.
    if (j - left > right - i) {
      if (i < right) QuickSortRange(i, right, compare, swap);
      right = j;
    } else {
      if (left < j) QuickSortRange(left, j, compare, swap);
      left = i;
    }
  }
}

// The same procedure on an array of values: since the pivot index follows its entry, it
// always compares with the pivot's value, so a copy of that value does the same with
// fewer loads. Gives exactly the order of QuickSortRange with the same comparison.
template <class T, class Compare>
void QuickSortArray(T* items, int32_t left, int32_t right, Compare& compare) {
  while (left < right) {
    if (right - left == 1) {
      if (compare(items[left], items[right]) > 0) std::swap(items[left], items[right]);
      return;
    }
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
    if (j - left > right - i) {
      if (i < right) QuickSortArray(items, i, right, compare);
      right = j;
    } else {
      if (left < j) QuickSortArray(items, left, j, compare);
      left = i;
    }
  }
}

template <class Compare, class Swap>
void QuickSort(int32_t count, Compare compare, Swap swap) {
  if (count < 2) return;
  QuickSortRange(0, count - 1, compare, swap);
}

}  // namespace rtl
