#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/pages/settings/settings_category.h"
#include "varnel_design/icons/account_glyphs.h"

namespace varnel::pages {

// The glyph drawn for a category in the sidebar and the list.
browser::IconPainter settingsIcon(SettingsSection section);
// An account glyph as a link's icon.
browser::IconPainter accountGlyph(design::AccountGlyph glyph);

}  // namespace varnel::pages
