// The program's allocation functions: large requests take the kept large blocks, all
// others the ordinary heap. Linked into the program only, so that the program under the
// sanitizers keeps their allocator, which watches every block.
#include <cstdlib>
#include <new>

#include "rtl/memory/large_blocks.h"

namespace {

void* Allocate(std::size_t size) {
  if (size >= rtl::kLargeBlockMinimum) {
    if (void* block = rtl::AllocateLargeBlock(size)) return block;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void Free(void* p) noexcept {
  if (p != nullptr && !rtl::FreeLargeBlock(p)) std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
