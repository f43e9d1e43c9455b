// Large pages need a privilege an ordinary user does not hold: the ordinary heap serves.
#include "rtl/large_blocks.h"

namespace rtl {

void* AllocateLargeBlock(size_t) { return nullptr; }

bool FreeLargeBlock(void*) { return false; }

}  // namespace rtl
