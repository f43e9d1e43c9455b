// Windows: the ordinary heap serves every request.
#include "rtl/memory/large_blocks.h"

namespace rtl {

void* AllocateLargeBlock(size_t) { return nullptr; }

bool FreeLargeBlock(void*) { return false; }

}  // namespace rtl
