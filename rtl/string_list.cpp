#include "rtl/string_list.h"

#include <cstring>
#include <string>

#include "rtl/collation.h"
#include "rtl/quick_sort.h"

namespace rtl {

void StringList::AppendAll(const StringList& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

int32_t StringList::IndexOf(TextView text) const {
  for (size_t k = 0; k < items_.size(); ++k) {
    // Only entries of the same length are compared: a deliberate rule of the lookup, so a
    // collation-equal text of another length never counts as already present.
    if (items_[k].size() == text.size() && CollationCompare(items_[k], text) == 0) {
      return static_cast<int32_t>(k);
    }
  }
  return -1;
}

namespace {

int CompareKeys(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const int r = std::memcmp(a.data(), b.data(), n);
  if (r != 0) return r;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void StringList::Sort() {
  const int32_t count = Count();
  if (count < 2) return;
  // Sort keys are computed once; their byte order is the collation order, so the swaps
  // are exactly those that comparing the texts themselves would make.
  std::vector<std::string> keys(items_.size());
  for (size_t k = 0; k < items_.size(); ++k) keys[k] = SortKey(items_[k]);
  auto compare = [&](int32_t a, int32_t b) {
    return CompareKeys(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
  };
  auto swap = [&](int32_t a, int32_t b) {
    std::swap(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  };
  QuickSort(count, compare, swap);
}

}  // namespace rtl
