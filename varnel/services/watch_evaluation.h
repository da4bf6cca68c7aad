#pragma once

#include "varnel/services/automation_watch.h"
#include "varnel/services/page_observation.h"

#include <QString>

#include <optional>

namespace varnel::services {

// What one observation means for a watch: the value to show, the fingerprint that tells a new value
// from an old one, and whether the user should hear about it.
struct WatchOutcome {
  QString value;
  QString fingerprint;
  std::optional<double> price;
  std::optional<bool> availability;
  bool changed = false;
};

// Judges `observation` against the watch as it was before the check. Raises StateError naming what the
// page did not show (no price, no availability signal, no readable text, another currency).
WatchOutcome evaluateWatch(const AutomationWatch& watch, const PageObservation& observation);

// The sentence that announces a change of the watch.
QString watchMessage(const AutomationWatch& watch, const QString& value);

}  // namespace varnel::services
