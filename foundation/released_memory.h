#pragma once

namespace foundation {

// Hands memory the program has freed back to the system. The allocator keeps freed blocks for reuse,
// so after closing many tabs or writing a large file the process would otherwise stay at its peak.
void releaseFreedMemory();

// Lets the allocator keep blocks of up to a few tens of megabytes for reuse instead of handing each one
// back as soon as it is freed. Every frame of a window that shows web views copies the whole window image
// (several megabytes) and frees it again; with the allocator's own thresholds each copy is a fresh mapping
// or a regrown heap top, and the frame pays a page fault for every page of it. Called once, early in
// main; releaseFreedMemory still hands the kept memory back.
void keepFreedMemoryForReuse();

}  // namespace foundation
