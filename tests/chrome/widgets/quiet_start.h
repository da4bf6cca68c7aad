#pragma once

#include "foundation/time.h"
#include "varnel/browser/widgets/input_watch.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <optional>

namespace test {

// A moment for a test's clock to start at when nobody is typing: past every key pressed so far in the
// program by the time the guard waits for the typing to pause.
inline foundation::Time quietStart() {
  const std::optional<foundation::Time> pressed = varnel::browser::InputWatch::instance().lastKeyPress();
  const foundation::Time now = foundation::Time::now();
  return (pressed && *pressed > now ? *pressed : now) + varnel::browser::SurfaceGuardRules::kQuietTime;
}

}  // namespace test
