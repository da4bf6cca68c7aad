#pragma once

#include "varnel/pages/settings/settings_context.h"

class QWidget;

namespace varnel::pages {

// The default search engine: one radio row per built-in engine.
QWidget* searchEngineCard(const SettingsContext& context, QWidget* parent);
// What new tabs show and whether history is kept.
QWidget* tabsSection(const SettingsContext& context, QWidget* parent);
// The translation target and a link to the voice language.
QWidget* languagesSection(const SettingsContext& context, QWidget* parent);

}  // namespace varnel::pages
