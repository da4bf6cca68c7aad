#pragma once

#include "varnel/pages/settings/settings_context.h"

class QWidget;

namespace varnel::pages {

// The content of the categories the settings page does not build itself, by category id; an empty
// element for any other id.
QWidget* additionalSettingsContent(const QString& id, const SettingsContext& context, QWidget* parent);

}  // namespace varnel::pages
