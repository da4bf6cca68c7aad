#pragma once

#include "varnel/pages/settings/settings_context.h"

class QWidget;

namespace varnel::pages {

// The product, its version and the policies and licences it comes with.
QWidget* aboutSection(const SettingsContext& context, QWidget* parent);

}  // namespace varnel::pages
