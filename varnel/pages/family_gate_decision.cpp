/*
 * Decides in order: a missing status or either child flag wins first, and only then do permission
 * and onboarding count.
 */
#include "varnel/pages/family_gate_decision.h"

namespace varnel::pages {

GateView decideGateView(const std::optional<services::FamilyModeStatus>& status, bool childActive,
                        bool onboarded) {
  if (!status || status->childModeActive || childActive) {
    return GateView::own;
  }
  return status->browsingAllowed && onboarded ? GateView::app : GateView::onboarding;
}

}  // namespace varnel::pages
