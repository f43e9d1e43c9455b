// Windows: the ordinary heap serves every request.
#include <windows.h>

#include <cstdint>

#include "rtl/memory/large_blocks.h"

namespace rtl {

void* AllocateLargeBlock(size_t) { return nullptr; }

bool FreeLargeBlock(void*) { return false; }

void ReleasePages(void* begin, size_t size) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const uintptr_t page = info.dwPageSize;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(page - 1);
  // MEM_RESET: the contents are of no further interest, so the pages are dropped from the
  // working set without being written to the paging file. Advice only.
  if (end > first) {
    VirtualAlloc(reinterpret_cast<void*>(first), end - first, MEM_RESET, PAGE_READWRITE);
  }
}

}  // namespace rtl
