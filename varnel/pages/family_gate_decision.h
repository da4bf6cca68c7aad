#pragma once

#include "varnel/services/family_mode_status.h"

#include <optional>

namespace varnel::pages {

// What the family gate shows over the whole window.
enum class GateView {
  // The regular browser.
  app,
  // First-run onboarding.
  onboarding,
  // The gate's own screen: loading, an error, or the family space.
  own,
};

// The browser only with a status that allows it, child mode off and onboarding done; onboarding while
// child mode is off but the browser may not be shown yet; the gate's own screen otherwise.
GateView decideGateView(const std::optional<services::FamilyModeStatus>& status, bool childActive,
                        bool onboarded);

}  // namespace varnel::pages
