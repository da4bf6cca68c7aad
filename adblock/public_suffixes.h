#pragma once

#include <libpsl.h>

namespace adblock::engine {

// The public suffix list built into the library (the newest one the build machine had), read the first time
// it is asked for. Sites are told apart by it: libpsl's own copy dates from libpsl's release.
const psl_ctx_t* publicSuffixes();

}  // namespace adblock::engine
