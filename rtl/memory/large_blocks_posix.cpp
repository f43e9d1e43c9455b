// The kept large blocks on Linux (mremap grows a block with its pages; not POSIX).
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // mremap
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <new>

#include "rtl/memory/large_blocks.h"

namespace rtl {
namespace {

size_t PageSize() {
  static const size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

size_t RoundUp(size_t size) { return (size + PageSize() - 1) & ~(PageSize() - 1); }

// The pool's own bookkeeping takes the C heap directly: through operator new it would
// come back into the pool while the pool holds its lock.
template <class T>
struct HeapAllocator {
  using value_type = T;
  HeapAllocator() = default;
  template <class U>
  HeapAllocator(const HeapAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  bool operator==(const HeapAllocator&) const { return true; }
};
using BlockMap =
    std::map<char*, size_t, std::less<char*>, HeapAllocator<std::pair<char* const, size_t>>>;

// The mapped blocks, given out and kept.
class BlockPool {
 public:
  void* Allocate(size_t size) {
    if (size > SIZE_MAX - PageSize()) return nullptr;
    size = RoundUp(size);
    std::lock_guard guard(mutex_);
    largest_request_ = std::max(largest_request_, size);
    try {
      auto best = free_.end();
      for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second >= size && (best == free_.end() || it->second < best->second)) best = it;
      }
      if (best != free_.end()) {
        char* block = best->first;
        const size_t length = best->second;
        used_.emplace(block, size);
        free_.erase(best);
        if (length > size) {
          try {
            free_.emplace(block + size, length - size);
          } catch (const std::bad_alloc&) {
            ::munmap(block + size, length - size);  // not kept, then
          }
        }
        return block;
      }
      char* block = GrowLargestKept(size);
      // The kept blocks go back, so that the process never holds more than its largest
      // need; the one grown keeps its pages, which need no fault again.
      for (const auto& [at, length] : free_) ::munmap(at, length);
      free_.clear();
      if (block == nullptr) block = Map(size);
      if (block == nullptr) return nullptr;
      try {
        used_.emplace(block, size);
      } catch (...) {
        ::munmap(block, size);
        throw;
      }
      return block;
    } catch (const std::bad_alloc&) {
      return nullptr;  // the bookkeeping found no memory: the caller takes the ordinary heap
    }
  }

  bool Free(void* pointer) {
    // The ordinary heap's blocks are rarely aligned to a page: the test on the address
    // spares nearly every free the lock.
    if ((reinterpret_cast<uintptr_t>(pointer) & (PageSize() - 1)) != 0) return false;
    std::lock_guard guard(mutex_);
    const auto it = used_.find(static_cast<char*>(pointer));
    if (it == used_.end()) return false;
    char* block = it->first;
    size_t length = it->second;
    used_.erase(it);
    if (largest_request_ < kKeepFrom) {
      // A small list: the few faults saved are not worth the memory kept.
      ::munmap(block, length);
      return true;
    }
    // Join with free neighbours: a larger request can then take them together.
    const auto after = free_.find(block + length);
    if (after != free_.end()) {
      length += after->second;
      free_.erase(after);
    }
    auto before = free_.lower_bound(block);
    if (before != free_.begin()) {
      --before;
      if (before->first + before->second == block) {
        block = before->first;
        length += before->second;
        free_.erase(before);
      }
    }
    try {
      free_.emplace(block, length);
    } catch (const std::bad_alloc&) {
      ::munmap(block, length);  // not kept, then
    }
    return true;
  }

 private:
  // The largest kept block grown to `size` bytes (it may move), taken out of the kept
  // ones; nullptr when none is kept or the system cannot grow it.
  char* GrowLargestKept(size_t size) {
    auto largest = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (largest == free_.end() || it->second > largest->second) largest = it;
    }
    if (largest == free_.end()) return nullptr;
    void* moved = ::mremap(largest->first, largest->second, size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
    free_.erase(largest);
    return static_cast<char*>(moved);
  }

  static char* Map(size_t size) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<char*>(block);
  }

  // Blocks are kept once a request of this size has been made: a list of millions of
  // words, whose arrays are taken and freed again and again.
  static constexpr size_t kKeepFrom = size_t{4} << 20;

  std::mutex mutex_;
  size_t largest_request_ = 0;
  BlockMap used_;
  BlockMap free_;
};

BlockPool& Pool() {
  // Never destroyed: blocks may be freed by destructors of other static objects.
  static BlockPool* pool = new BlockPool;
  return *pool;
}

}  // namespace

void* AllocateLargeBlock(size_t size) { return Pool().Allocate(size); }

bool FreeLargeBlock(void* block) { return Pool().Free(block); }

void ReleasePages(void* begin, size_t size) {
  const auto first = (reinterpret_cast<uintptr_t>(begin) + PageSize() - 1) & ~(PageSize() - 1);
  const auto end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(PageSize() - 1);
  // Advice only: where it is refused, the pages simply stay.
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace rtl
