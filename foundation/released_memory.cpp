#include "foundation/released_memory.h"

#include <malloc.h>

namespace foundation {

void releaseFreedMemory() { ::malloc_trim(0); }

}  // namespace foundation
