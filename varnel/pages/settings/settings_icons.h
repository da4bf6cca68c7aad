#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/pages/settings/settings_category.h"

namespace varnel::pages {

// The glyph drawn for a category in the sidebar and the list.
browser::IconPainter settingsIcon(SettingsSection section);

}  // namespace varnel::pages
