// Memory for the large arrays (the loaded text, the lists, the sort keys, the index). A
// run takes and frees arrays of the list's size one after the other; each fresh block
// costs a page fault per 4 KiB and the zeroing of its pages, which at millions of words
// is most of the program's system time. A freed block is therefore kept and handed out
// again (in parts, or joined with its neighbours) rather than returned and taken anew.
// When a request fits none of the kept blocks, the largest of them is grown to the size
// asked for and the others go back to the system, so that the process holds little more
// than its largest need. Blocks are kept only once a request of 4 MiB has been made (a
// dictionary of a few hundred thousand words asks for that much in its one-byte text and
// its sort): for a small list the faults saved are few, and the memory kept would show in
// its peak.
//
// Huge pages are left to the system's default: marking these blocks for them was
// measured to cost several times the system time it saved on the machines we run on,
// where a fresh 2 MiB page is dear to fault in.
#pragma once

#include <cstddef>

namespace rtl {

// Requests from this size on are large blocks: low enough that a large list's
// middle-sized arrays take kept blocks too instead of growing the ordinary heap beside
// them, which keeps the peak within a few per cent of the heap's alone.
constexpr size_t kLargeBlockMinimum = size_t{256} << 10;

// A block of at least `size` bytes (size >= kLargeBlockMinimum), aligned to the page
// size, or nullptr when the system gives none this way (the caller then uses the
// ordinary heap).
void* AllocateLargeBlock(size_t size);

// Takes back `block` when AllocateLargeBlock gave it and returns true; returns false,
// changing nothing, for any other address.
bool FreeLargeBlock(void* block);

// Gives the whole pages inside [begin, begin + size) of an array's memory back to the
// system while the array keeps them: their contents are lost, and they cost memory again
// only once written. For the unused end of an array that shrank in place.
void ReleasePages(void* begin, size_t size);

}  // namespace rtl
