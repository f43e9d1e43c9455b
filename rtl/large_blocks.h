// Memory for the large arrays (the loaded text, the lists, the sort keys, the index):
// blocks on transparent huge pages where the system offers them, so that filling an
// array of hundreds of megabytes faults in a page per 2 MiB, not per 4 KiB. A freed block
// is kept and handed out again (in parts, or joined with its neighbours) rather than
// returned and taken anew; kept blocks go back to the system when a request fits none of
// them, and the largest go back when they pass an eighth of the memory in use.
#pragma once

#include <cstddef>

namespace rtl {

// Requests from this size on are large blocks.
constexpr size_t kLargeBlockMinimum = size_t{8} << 20;

// A block of at least `size` bytes (size >= kLargeBlockMinimum), aligned to 2 MiB, or
// nullptr when the system gives none this way (the caller then uses the ordinary heap).
void* AllocateLargeBlock(size_t size);

// Takes back `block` when AllocateLargeBlock gave it and returns true; returns false,
// changing nothing, for any other address.
bool FreeLargeBlock(void* block);

}  // namespace rtl
