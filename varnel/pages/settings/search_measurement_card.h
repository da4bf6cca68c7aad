#pragma once

#include "varnel/pages/settings/settings_context.h"

class QWidget;

namespace varnel::pages {

// The opt-in to sharing search usage counts. This build has no measurement service configured, so the
// card shows the switch off and disabled with the reason.
QWidget* searchMeasurementCard(const SettingsContext& context, QWidget* parent);

}  // namespace varnel::pages
