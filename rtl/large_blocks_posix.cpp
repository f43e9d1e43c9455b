#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <new>

#include "rtl/large_blocks.h"

namespace rtl {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t size) { return (size + kHugePage - 1) & ~(kHugePage - 1); }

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
    size = RoundUp(size);
    std::lock_guard guard(mutex_);
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->second >= size && (best == free_.end() || it->second < best->second)) best = it;
    }
    if (best == free_.end()) {
      // Nothing kept fits: give the kept blocks back before taking more, so that the
      // process never holds more than its largest need.
      for (const auto& [at, length] : free_) munmap(at, length);
      free_.clear();
      kept_ = 0;
      char* block = Map(size);
      if (block == nullptr) return nullptr;
      used_.emplace(block, size);
      in_use_ += size;
      return block;
    }
    char* block = best->first;
    const size_t length = best->second;
    free_.erase(best);
    if (length > size) free_.emplace(block + size, length - size);
    used_.emplace(block, size);
    kept_ -= size;
    in_use_ += size;
    return block;
  }

  bool Free(void* pointer) {
    // The ordinary heap's blocks are never aligned to 2 MiB past their header, except
    // by chance: the test on the address spares nearly every free a lock.
    if ((reinterpret_cast<uintptr_t>(pointer) & (kHugePage - 1)) != 0) return false;
    std::lock_guard guard(mutex_);
    const auto it = used_.find(static_cast<char*>(pointer));
    if (it == used_.end()) return false;
    char* block = it->first;
    size_t length = it->second;
    used_.erase(it);
    in_use_ -= length;
    kept_ += length;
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
    free_.emplace(block, length);
    // Kept blocks count as the process's memory: beyond an eighth of what is in use, the
    // largest go back, so that keeping them raises the peak by little.
    while (kept_ > in_use_ / 8 && !free_.empty()) {
      auto largest = free_.begin();
      for (auto k = free_.begin(); k != free_.end(); ++k) {
        if (k->second > largest->second) largest = k;
      }
      munmap(largest->first, largest->second);
      kept_ -= largest->second;
      free_.erase(largest);
    }
    return true;
  }

 private:
  // A fresh mapping of `size` bytes aligned to 2 MiB, marked for huge pages.
  static char* Map(size_t size) {
    const size_t mapped = size + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(raw);
    char* block = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start)));
    if (block > start) munmap(start, static_cast<size_t>(block - start));
    char* end = start + mapped;
    if (end > block + size) munmap(block + size, static_cast<size_t>(end - (block + size)));
    madvise(block, size, MADV_HUGEPAGE);  // a system without it keeps small pages
    return block;
  }

  std::mutex mutex_;
  BlockMap used_;
  BlockMap free_;
  size_t in_use_ = 0;  // bytes in used_
  size_t kept_ = 0;    // bytes in free_
};

BlockPool& Pool() {
  // Never destroyed: blocks may be freed by destructors of other static objects.
  static BlockPool* pool = new BlockPool;
  return *pool;
}

}  // namespace

void* AllocateLargeBlock(size_t size) { return Pool().Allocate(size); }

bool FreeLargeBlock(void* block) { return Pool().Free(block); }

}  // namespace rtl
