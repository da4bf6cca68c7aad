#pragma once

namespace foundation {

// Hands memory the program has freed back to the system. The allocator keeps freed blocks for reuse,
// so after closing many tabs or writing a large file the process would otherwise stay at its peak.
void releaseFreedMemory();

}  // namespace foundation
