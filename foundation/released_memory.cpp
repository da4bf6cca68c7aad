#include "foundation/released_memory.h"

#include <malloc.h>

namespace foundation {

namespace {

// Blocks below this come from the heap: a window image of a 4K screen (33 MB) is the first left out. It
// is the largest value the allocator accepts on 64-bit systems.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Free memory at the heap's top is kept up to this much, room for a few window images.
constexpr int kKeptHeapTop = 64 * 1024 * 1024;

}  // namespace

void releaseFreedMemory() { ::malloc_trim(0); }

void keepFreedMemoryForReuse() {
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
}

}  // namespace foundation
